#pragma once
// The text form of a store's values, used in both plain and protected files:
//   {"lumoStore":1,"values":{"<key>":<value>,...}}
// where a value is a JSON string (text), number, boolean or array of strings (list of
// texts). Texts are UTF-8; invalid bytes are written as U+FFFD. Numbers must be finite
// (Store refuses others), since JSON has no form for NaN or infinity.

#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/store/store_value.h"

namespace rt::store {

std::string encodeStoreDocument(const Values& values);
// Refuses anything that is not exactly the form above; malformed JSON gives the JSON
// reader's error (its kind and byte offset, none of the text).
Result<Values> decodeStoreDocument(std::string_view text);

}  // namespace rt::store
