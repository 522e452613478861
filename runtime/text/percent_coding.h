#pragma once
// Percent coding of UTF-8 text for addresses: every byte outside the kept set becomes
// "%" and two upper-case hexadecimal digits.
//
// Decoding is strict: a "%" not followed by two hexadecimal digits, or escapes whose
// bytes are not well-formed UTF-8, give an error naming the offset in the input rather
// than a guessed text, so a broken address never turns into a different one.

#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::text {

// Which ASCII characters stay as they are; letters and digits always do.
enum class PercentSet {
  UriComponent,  // - _ . ! ~ * ' ( )        (as encodeURIComponent: one query value)
  Uri,           // the above and ; , / ? : @ & = + $ #   (as encodeURI: a whole address)
  Escape,        // @ - _ . * + /            (as the platform's escape, with UTF-8 bytes)
};

// Encodes the bytes of `text` as they are; bytes that are not well-formed UTF-8 are
// encoded one by one like any other byte outside the set.
std::string percentEncode(std::string_view text, PercentSet keep = PercentSet::UriComponent);

// Replaces each "%XX" by its byte; other characters, "+" included, stay as they are.
Result<std::string> percentDecode(std::string_view text);

}  // namespace rt::text
