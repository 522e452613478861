/*
 * Turns the product list text into a table keyed by item id: trailing commas are dropped, the rest
 * goes through the JSON parser, and the "android" array is read element by element. A broken
 * document fails as a whole, while a bad element costs only itself.
 */
#include "app/platform/purchase_item_list.h"

#include "runtime/text/json.h"

namespace app {
namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string withoutTrailingCommas(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == ',') {
      std::size_t next = i + 1;
      while (next < json.size() && isJsonSpace(json[next])) ++next;
      // In [1, 2, ] the first comma is followed by 2 and stays; the second meets ] past the space
      // and is dropped, leaving [1, 2 ].
      if (next < json.size() && (json[next] == '}' || json[next] == ']')) continue;
    }
    out += json[i];
  }
  return out;
}

rt::Result<PurchaseItemTable> parsePurchaseItemList(std::string_view json) {
  const std::string cleaned = withoutTrailingCommas(json);
  auto parsed = rt::text::parseJson(cleaned);
  // The offset is in the cleaned text, which only lacks the dropped commas.
  if (!parsed) return rt::makeError("product list is not JSON: " + parsed.error().message, parsed.error().offset);
  const rt::text::Json& document = *parsed;
  const rt::text::Json* android = rt::text::jsonMember(document, "android");
  if (android == nullptr || !android->is_array()) return rt::makeError("product list has no \"android\" array");
  PurchaseItemTable table;
  for (const auto& element : *android) {
    if (!element.is_object()) continue;
    const auto id = element.find("itemId"), point = element.find("Point"), money = element.find("Money");
    if (id == element.end() || !id->is_string() || point == element.end() || !point->is_number() ||
        money == element.end() || !money->is_number())
      continue;
    const std::string itemId = id->get<std::string>();
    // A repeated itemId replaces the earlier entry, so the last one wins. An empty array gives an
    // empty table, not an error.
    table.insert_or_assign(itemId, PurchaseItem(itemId, money->get<double>(), point->get<double>()));
  }
  return table;
}

}  // namespace app
