#pragma once
// The store's product list: a JSON object whose member "android" is an array of
// {"itemId": text, "Point": number, "Money": number}. Trailing commas before "}" or "]"
// are tolerated (the list is edited by hand).

#include <map>
#include <string>
#include <string_view>

#include "app/platform/purchase_item.h"
#include "runtime/core/result.h"

namespace app {

using PurchaseItemTable = std::map<std::string, PurchaseItem, std::less<>>;

// The text with every "," that is followed only by white space and then "}" or "]" removed.
std::string withoutTrailingCommas(std::string_view json);

// The products by id. An element without a text itemId and numeric Point and Money is
// skipped; a list that is not JSON or has no "android" array is an error.
rt::Result<PurchaseItemTable> parsePurchaseItemList(std::string_view json);

}  // namespace app
