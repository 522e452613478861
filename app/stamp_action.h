#pragma once
// The stamp picker on the template panel's stamp page: one button per catalogue category
// in the category strip (category_mc, design/stamp_category.json each) and the stamps of
// the chosen category in the stamp grid (stampList_mc.stampScr_mc), each picture in its
// cell of POSITION_LIST as it arrives. A tapped picture's name goes to `send`.
//
// Pictures are kept by name while the panel is open, so coming back to a category shows
// its pictures without loading them again; clear() (the panel closing) empties the
// cache. The cache holds at most CACHE_LIMIT pictures (two full categories): beyond that
// the pictures of the categories shown longest ago go first, never the shown one's.
// Switching category cancels the old category's loads; a picture that fails to load
// leaves its cell empty. The chosen category key lasts as long as the picker.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat/category_scrollbar.h"
#include "app/chat/stamp_picture_loader.h"
#include "app/chat/stamp_scrollbar.h"
#include "app/stamp_catalogue.h"
#include "runtime/display/design_loader.h"

namespace app {

struct StampActionServices {
  rt::EventLoop& loop;
  StampPictureLoader& pictures;
  // A new category button (design/stamp_category.json: `Category` with `label_txt`).
  std::function<rt::display::Element::Ptr()> makeCategoryButton;
  // The address of a stamp's picture; absent for a name that is refused.
  std::function<std::optional<std::string>(std::string_view name)> pictureAddress;
  std::function<void(const std::string& name)> send;
};

class StampAction {
 public:
  static constexpr std::size_t CACHE_LIMIT = 2 * STAMP_GRID_CELLS;
  static constexpr double TAP_SLOP = 10;
  static constexpr int CATEGORY_FRAME_IDLE = 1;
  static constexpr int CATEGORY_FRAME_SELECTED = 3;

  // What a category button needs (design/stamp_category.json).
  static std::span<const rt::display::Requirement> categoryButtonNeeds();

  // `page` holds category_mc and stampList_mc.stampScr_mc (the template panel).
  StampAction(StampActionServices services, rt::display::Element& page);
  ~StampAction();
  StampAction(const StampAction&) = delete;
  StampAction& operator=(const StampAction&) = delete;

  void setStoreStampTabPosition(std::optional<std::string> key) { storedKey_ = std::move(key); }
  const std::optional<std::string>& getStoreStampTabPosition() const { return storedKey_; }

  // Builds the category buttons and shows the stored category (else the first); nothing
  // without a catalogue.
  void updateCategory(const StampCatalogue* catalogue);
  // Shows the stamps of one category.
  void setCategory(const std::string& key, int count);
  // Cancels the loads and empties the grid and the picture cache.
  void clear();

  const std::string& shownKey() const { return shownKey_; }
  std::size_t cachedPictures() const { return cache_.size(); }
  std::size_t loading() const { return cells_.size(); }
  StampScrollbar& grid() { return grid_; }

 private:
  struct Cached {
    rt::display::Element::Ptr picture;
    std::uint64_t shownAt = 0;  // the category showing it last, in the order they were shown
  };
  // One stamp of the shown category whose picture is on its way.
  struct InnerStamp {
    std::string name;
    StampCell cell;
    StampPictureLoader::Ticket ticket = 0;
  };

  void addCategoryButton(const StampCategory& category, std::size_t index);
  void markSelected();
  void cancelLoads();
  void loaded(const std::string& name, rt::Result<rt::display::Image> picture);
  void trimCache();

  StampActionServices services_;
  StampScrollbar grid_;
  CategoryScrollbar strip_;
  std::vector<std::pair<std::string, rt::display::Element*>> buttons_;  // key, button
  std::optional<std::string> storedKey_;
  std::string shownKey_;
  std::uint64_t showings_ = 0;
  std::map<std::string, InnerStamp> cells_;  // by picture name
  std::map<std::string, Cached, std::less<>> cache_;
  std::optional<rt::display::Point> pressedAt_;
};

}  // namespace app
