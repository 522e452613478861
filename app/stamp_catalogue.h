#pragma once
// The stamp catalogue the service publishes: the base address of the stamp pictures
// ("domain") and the category list ("category": "01:Label-12,02:Other-9"), with the rules
// the stamp picker applies to it: category keys ("ct" + two digits), the count table,
// picture names ("ct01_1") and addresses, and the grid of 60 cells.
//
// StampCatalogueLoader requests the catalogue once; there is no retry, and a failed
// request (or an unreadable answer) leaves the catalogue absent for the run.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/utils/cache_breaker.h"
#include "runtime/core/result.h"
#include "runtime/net/http/http_client.h"

namespace app {

struct StampCategory {
  std::optional<std::string> code;  // "01"; absent when the entry's label part has no ":"
  std::string label;
  int count = 0;  // 0 when missing or not a number

  bool operator==(const StampCategory&) const = default;
};

// Entries separated by ","; each a label part and a count separated by "-"; a label part
// with ":" is code ":" label. The empty text holds no entries.
std::vector<StampCategory> parseCategoryList(std::string_view list);

struct StampCatalogue {
  std::string domain;
  std::vector<StampCategory> categories;

  // The form-encoded answer; an error when it does not decode or lacks "domain" or "category".
  static rt::Result<StampCatalogue> parse(std::string_view answer);
};

// "ct" + the number with a "0" before numbers below 10: 3 -> "ct03", 12 -> "ct12".
std::string categoryKey(int number);
// The number a tap on entry `index` selects: its code read as an integer, else index + 1.
int selectionNumber(const StampCategory& category, std::size_t index);
// The count table: "ct" + code text (just "ct" for an entry without code) -> count.
std::map<std::string, int> countTable(const std::vector<StampCategory>& categories);

// The category shown when the stamp page opens: with no stored key, "ct" + the first
// entry's code ("01" when it has none) with the first entry's count; else the stored key
// with its count in the count table (0 when there is none).
struct ShownCategory {
  std::string key;
  int count = 0;

  bool operator==(const ShownCategory&) const = default;
};
ShownCategory categoryToShow(const std::vector<StampCategory>& categories, const std::optional<std::string>& storedKey);

// One cell of the stamp grid, 352 x 352 at (x, y).
struct StampCell {
  int x = 0;
  int y = 0;

  bool operator==(const StampCell&) const = default;
};
inline constexpr int STAMP_CELL_SIZE = 352;
inline constexpr std::size_t STAMP_GRID_CELLS = 60;
// Reading order, three cells a row at x 0, 352, 704; row r at y 352 r for rows 0 to 5 and
// 352 r + 2 for rows 6 to 19 (the design's rows below the sixth sit 2 pixels lower).
// Stamp number n takes cell n - 1.
inline constexpr std::array<StampCell, STAMP_GRID_CELLS> POSITION_LIST = [] {
  std::array<StampCell, STAMP_GRID_CELLS> cells{};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int row = static_cast<int>(i / 3);
    cells[i] = {STAMP_CELL_SIZE * static_cast<int>(i % 3), STAMP_CELL_SIZE * row + (row >= 6 ? 2 : 0)};
  }
  return cells;
}();

// key + "_" + stamp number: "ct01_1".
std::string pictureName(std::string_view key, int number);
// domain + name + ".png" + "?d=" + a random real in [0, 10000).
std::string pictureAddress(std::string_view domain, std::string_view name, const UnitRandom& random);

// The stamps a category shows: one per number from 1 to its count, each in its cell.
// A count above the grid's 60 cells shows the first 60.
struct StampPlacement {
  std::string name;
  StampCell cell;
};
std::vector<StampPlacement> categoryStamps(std::string_view key, int count);

class StampCatalogueLoader {
 public:
  // Sends the request at once: the gateway's host + "/pelm/fss/16605/asStampInfo" +
  // "?d=" + a random real in [0, 1000). `loaded` runs once the catalogue is kept; never after
  // a failed request.
  StampCatalogueLoader(rt::http::Client& http, std::string_view gatewayUrl, UnitRandom random = systemUnitRandom(),
                       std::function<void()> loaded = {});
  ~StampCatalogueLoader();
  StampCatalogueLoader(const StampCatalogueLoader&) = delete;
  StampCatalogueLoader& operator=(const StampCatalogueLoader&) = delete;

  // Absent until the answer has arrived, and for the run when the request failed.
  const std::optional<StampCatalogue>& catalogue() const { return catalogue_; }
  // The pictures' base address; empty while the catalogue is absent.
  std::string getStampDomain() const { return catalogue_ ? catalogue_->domain : std::string(); }

  // "https://host:port" + "/pelm/fss/16605/asStampInfo" for a gateway address.
  static std::string definitionAddress(std::string_view gatewayUrl);

 private:
  void onAnswer(rt::Result<rt::http::Response> answer);

  rt::http::Client& http_;
  std::function<void()> loaded_;
  std::optional<rt::http::RequestId> request_;
  std::optional<StampCatalogue> catalogue_;
};

}  // namespace app
