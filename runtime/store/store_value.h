#pragma once
// The values a named local store holds: text, number, boolean or a list of texts.

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rt::store {

using TextList = std::vector<std::string>;
using Value = std::variant<std::string, double, bool, TextList>;
using Values = std::map<std::string, Value, std::less<>>;

}  // namespace rt::store
