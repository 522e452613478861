#pragma once
// HTML text limited to a safe subset: <b>, <i>, <u>, <font color="#RRGGBB" size="N">,
// <br>, <a href="…">, and the entities &lt; &gt; &amp; &quot; &apos; &nbsp; &#N; &#xN;.
// Nothing else is interpreted: any other tag, a malformed tag or an unknown entity is
// shown as the text it is. Attributes other than those listed are ignored.

#include <string>
#include <string_view>

#include "runtime/display/text_format.h"

namespace rt::display {

// Deeper nesting than this is shown as text rather than followed.
inline constexpr std::size_t kMaxHtmlNesting = 64;

// Runs of the text, starting from `base`; adjacent runs of the same look are joined.
TextRuns parseHtmlSubset(std::string_view html, const TextFormat& base);

// Plain text written so that the subset shows it as it is: & < > " ' as entities.
std::string escapeHtmlText(std::string_view text);

}  // namespace rt::display
