#pragma once
// Removes passwords from a text before it is logged or sent anywhere.
//
// A password field is one of the keys pass, mpass, ppass, password, passwd (any case),
// not glued to a preceding letter or digit ("bypass=" is no field), in one of these forms:
//   key=value        query strings and forms ("?id=a&pass=x#top"), also "key = value";
//                    the value ends at & # ' " < > or white space
//   key%3Dvalue      the same inside a percent-encoded address; the value also ends
//                    at %26 (&), %23 (#) and %20 (space)
//   "key":"value"    JSON and the debug form of records, with backslash escapes
// Each value is replaced by "***"; everything else is kept as it is.

#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view kRedactedPassword = "***";

std::string stripPasswords(std::string_view text);

}  // namespace app
