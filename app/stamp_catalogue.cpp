/*
 * Fetches the stamp catalogue and derives keys, picture names, addresses and grid cells from it.
 * The loader sends its request on construction; the answer passes through onAnswer() to
 * StampCatalogue::parse(), which decodes the form fields and splits the category list into label,
 * code and count. A failure is logged and leaves catalogue_ unset, and loaded_ is called only
 * after a catalogue was parsed. The other functions keep no state: categoryToShow() picks a key
 * and a count, and categoryStamps() turns the two into names and cells.
 */
#include "app/stamp_catalogue.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/platform/deployment_settings.h"
#include "app/resource/service_paths.h"
#include "app/utils/external_logger.h"
#include "runtime/text/form_coding.h"

namespace app {
namespace {

constexpr double kCatalogueQueryLimit = 1000;
constexpr double kPictureQueryLimit = 10000;
constexpr std::string_view kDefaultCode = "01";

std::string_view trimmedSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The whole text has to be one number that fits an int: " 12 " gives 12 and "-3" gives -3, while
// "12a", "+5", an empty text and an overflow give nothing.
std::optional<int> decimal(std::string_view text) {
  text = trimmedSpaces(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The text between the first and the second `separator` (to the end when there is no second).
std::string_view secondPart(std::string_view text, char separator) {
  // With '-', "a-b-c" gives "b", "a-b" gives "b" too, and "a" gives an empty text.
  const auto first = text.find(separator);
  if (first == std::string_view::npos) return {};
  const auto rest = text.substr(first + 1);
  return rest.substr(0, rest.find(separator));
}

// "01:Smile-12" becomes code "01", label "Smile" and count 12; "Smile-12" has no code. The label
// ends at the first '-', and a missing or unreadable count becomes 0.
StampCategory parseEntry(std::string_view entry) {
  StampCategory category;
  const std::string_view labelPart = entry.substr(0, entry.find('-'));
  category.count = decimal(secondPart(entry, '-')).value_or(0);
  if (const auto colon = labelPart.find(':'); colon != std::string_view::npos) {
    category.code = std::string(labelPart.substr(0, colon));
    category.label = std::string(secondPart(labelPart, ':'));
  } else {
    category.label = std::string(labelPart);
  }
  return category;
}

}  // namespace

std::vector<StampCategory> parseCategoryList(std::string_view list) {
  std::vector<StampCategory> categories;
  // Without this the loop would make one nameless category of an empty list.
  if (list.empty()) return categories;
  std::size_t start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    // An empty part still becomes a category, so "A,,B" gives three and B keeps index 2, the place
    // selectionNumber() falls back on.
    categories.push_back(parseEntry(list.substr(start, comma == std::string_view::npos ? list.npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return categories;
}

rt::Result<StampCatalogue> StampCatalogue::parse(std::string_view answer) {
  auto fields = rt::text::decodeForm(answer);
  if (!fields) return fields.error();
  const std::string* domain = rt::text::findFormValue(*fields, "domain");
  const std::string* category = rt::text::findFormValue(*fields, "category");
  if (!domain) return rt::makeError("stamp catalogue without \"domain\"");
  if (!category) return rt::makeError("stamp catalogue without \"category\"");
  // An empty category field is no error: it gives a catalogue without categories.
  return StampCatalogue{*domain, parseCategoryList(*category)};
}

// Pads to two digits: 7 gives "ct07", 12 gives "ct12". A negative number keeps its sign, as in
// "ct-3".
std::string categoryKey(int number) { return (number >= 0 && number < 10 ? "ct0" : "ct") + std::to_string(number); }

// Code "05" gives 5. A missing code, or one that is no number, falls back to the place counted
// from 1, so index 0 gives 1.
int selectionNumber(const StampCategory& category, std::size_t index) {
  if (category.code)
    if (const auto number = decimal(*category.code)) return *number;
  return static_cast<int>(index) + 1;
}

std::map<std::string, int> countTable(const std::vector<StampCategory>& categories) {
  std::map<std::string, int> table;
  // When a code occurs twice, the later count holds.
  for (const auto& category : categories) table.insert_or_assign("ct" + category.code.value_or(""), category.count);
  return table;
}

// A stored key is returned even when the catalogue does not have it; its count is then 0 and the
// grid stays empty. With nothing stored the first category is shown, under the default code if it
// has none.
ShownCategory categoryToShow(const std::vector<StampCategory>& categories, const std::optional<std::string>& storedKey) {
  if (!storedKey) {
    if (categories.empty()) return {"ct" + std::string(kDefaultCode), 0};
    const auto& first = categories.front();
    return {"ct" + first.code.value_or(std::string(kDefaultCode)), first.count};
  }
  const auto table = countTable(categories);
  const auto it = table.find(*storedKey);
  return {*storedKey, it == table.end() ? 0 : it->second};
}

std::string pictureName(std::string_view key, int number) { return std::string(key) + "_" + std::to_string(number); }

std::string pictureAddress(std::string_view domain, std::string_view name, const UnitRandom& random) {
  // Nothing is put between domain and name, so the domain has to bring its own separator.
  return std::string(domain) + std::string(name) + ".png" + cacheBreakingQuery(kPictureQueryLimit, random);
}

std::vector<StampPlacement> categoryStamps(std::string_view key, int count) {
  std::vector<StampPlacement> stamps;
  // A negative count gives no stamps, and one beyond the grid is cut to its cells, which keeps the
  // index into POSITION_LIST in range.
  const int shown = std::clamp(count, 0, static_cast<int>(STAMP_GRID_CELLS));
  // Picture numbers start at 1 and cells at 0: "ct01_1" takes POSITION_LIST[0].
  for (int n = 1; n <= shown; ++n) stamps.push_back({pictureName(key, n), POSITION_LIST[n - 1]});
  return stamps;
}

std::string StampCatalogueLoader::definitionAddress(std::string_view gatewayUrl) {
  return originOf(gatewayUrl) + std::string(ServicePaths::STAMP_DEFINITION);
}

StampCatalogueLoader::StampCatalogueLoader(rt::http::Client& http, std::string_view gatewayUrl, UnitRandom random,
                                           std::function<void()> loaded)
    : http_(http), loaded_(std::move(loaded)) {
  request_ = http_.send(
      rt::http::get(definitionAddress(gatewayUrl) + cacheBreakingQuery(kCatalogueQueryLimit, random)),
      [this](rt::Result<rt::http::Response> answer) {
        // Cleared before the answer is handled, so the destructor no longer cancels a finished
        // request.
        request_.reset();
        onAnswer(std::move(answer));
      });
}

// The callback holds `this`, so a request still out must not survive the loader.
StampCatalogueLoader::~StampCatalogueLoader() {
  if (request_) http_.cancel(*request_);
}

void StampCatalogueLoader::onAnswer(rt::Result<rt::http::Response> answer) {
  if (!answer) {
    ExternalLogger::warn("stamp catalogue not loaded: " + answer.error().describe());
    return;
  }
  // An answer with a failing status is not parsed, whatever its body holds.
  if (!answer->isSuccess()) {
    ExternalLogger::warn("stamp catalogue not loaded: HTTP status " + std::to_string(answer->status));
    return;
  }
  auto catalogue = StampCatalogue::parse(answer->body);
  if (!catalogue) {
    ExternalLogger::warn("stamp catalogue unreadable: " + catalogue.error().describe());
    return;
  }
  // Stored before loaded_ runs, so the callback can already read it.
  catalogue_ = std::move(*catalogue);
  if (loaded_) loaded_();
}

}  // namespace app
