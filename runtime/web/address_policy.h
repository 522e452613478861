#pragma once
// Which addresses a web view takes: pages over http and https, and (only when the app itself
// hands one to load()) a "javascript:" address that runs script in the current page. Every
// other scheme (file:, data:, blob:, custom schemes, ...) is refused, whoever asks.

#include <string>
#include <string_view>

namespace rt::web {

enum class AddressKind { Page, Script, Refused };

// The kind of `address` by its scheme (compared without regard to case; leading spaces and
// control characters are skipped, as browsers skip them).
AddressKind classifyAddress(std::string_view address);

// The script of a "javascript:" address: the text after the scheme, percent-decoded as a
// browser decodes it; an escape that does not decode stays as it is.
std::string scriptOf(std::string_view address);

}  // namespace rt::web
