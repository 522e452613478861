#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648 section 4), on libsodium.

#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::text {

// One line, no line breaks.
std::string base64Encode(std::string_view bytes);

// Accepts line breaks, spaces and tabs between characters (as in PEM or MIME text);
// padding is required. Anything else outside the alphabet gives an error at its offset.
Result<std::string> base64Decode(std::string_view text);

}  // namespace rt::text
