/*
 * Shows one category of stamps at a time. updateCategory() rebuilds the strip and then calls
 * setCategory(), as a tap on a button does; that fills the grid from cache_ and starts loads for
 * the pictures missing there. loaded() takes a picture's entry out of cells_ and puts the bitmap
 * into the cache and the grid. showings_ numbers the showings, and each cached picture carries the
 * number of its last one, which is how trimCache() tells the shown category from older ones.
 */
#include "app/stamp_action.h"

#include <algorithm>
#include <cmath>

#include "app/movie_controller.h"
#include "app/utils/external_logger.h"
#include "runtime/display/bitmap.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::EventType;

constexpr double kCategorySpacing = 264;
constexpr const char* kKey = "stamp_category";

const rt::display::Requirement kCategoryButtonNeeds[] = {
    {"label_txt", ElementKind::Text},
};

}  // namespace

std::span<const rt::display::Requirement> StampAction::categoryButtonNeeds() { return kCategoryButtonNeeds; }

StampAction::StampAction(StampActionServices services, Element& page)
    : services_(std::move(services)),
      grid_(services_.loop, *page.find("stampList_mc.stampScr_mc")),
      strip_(services_.loop, *page.find("category_mc")) {}

StampAction::~StampAction() { cancelLoads(); }

void StampAction::updateCategory(const StampCatalogue* catalogue) {
  if (!catalogue) return;
  grid_.init([this](const std::string& name) {
    if (services_.send) services_.send(name);
  });
  strip_.removeButtons();
  // buttons_ holds bare pointers to elements the strip owns, so both are emptied together.
  buttons_.clear();
  for (std::size_t i = 0; i < catalogue->categories.size(); ++i) addCategoryButton(catalogue->categories[i], i);
  strip_.reset();
  const ShownCategory shown = categoryToShow(catalogue->categories, storedKey_);
  setCategory(shown.key, shown.count);
}

void StampAction::addCategoryButton(const StampCategory& category, std::size_t index) {
  auto button = services_.makeCategoryButton ? services_.makeCategoryButton() : nullptr;
  if (!button) return;
  if (auto* label = button->find<rt::display::TextField>("label_txt")) label->setText(category.label);
  // A holder named by the entry's place, so each button has its own path.
  auto holder = Element::create(std::to_string(index));
  // The third category, index 2, is given x 528. A button that could not be made leaves its place
  // empty.
  holder->setX(kCategorySpacing * static_cast<double>(index));
  Element* raw = button.get();
  holder->addChild(std::move(button));
  const std::string key = categoryKey(selectionNumber(category, index));
  const int count = category.count;
  MovieController::addPressLook(*raw, MovieController::Looks::Paired);
  raw->listen(EventType::PointerDown, kKey, [this, raw](rt::display::Event& e) { pressedAt_ = raw->globalToLocal(e.stagePoint); });
  raw->listen(EventType::PointerUp, kKey, [this, raw, key, count](rt::display::Event& e) {
    // Taking the press also clears it, so one press leads to one choice at most.
    const auto from = std::exchange(pressedAt_, std::nullopt);
    const bool pressed = MovieController::showsPressedLook(*raw, MovieController::Looks::Paired);
    // The pressed look is the frame after the resting one: 2 goes back to 1, 4 to 3.
    raw->gotoAndStop(raw->currentFrame() - (pressed ? 1 : 0));
    if (!from || !pressed) return;
    // A finger that moved was dragging the strip, not choosing.
    const auto at = raw->globalToLocal(e.stagePoint);
    // Each axis is measured alone: 9 across and 9 down still choose, 10 on one axis does not.
    if (std::abs(at.x - from->x) >= TAP_SLOP || std::abs(at.y - from->y) >= TAP_SLOP) return;
    // Stored here and not in setCategory(), so a category shown by default is not remembered as
    // his choice.
    storedKey_ = key;
    setCategory(key, count);
  });
  buttons_.emplace_back(key, raw);
  strip_.addButton(std::move(holder));
}

void StampAction::markSelected() {
  for (auto& [key, button] : buttons_)
    button->gotoAndStop(key == shownKey_ ? CATEGORY_FRAME_SELECTED : CATEGORY_FRAME_IDLE);
}

void StampAction::cancelLoads() {
  for (auto& [name, cell] : cells_) services_.pictures.cancel(cell.ticket);
  cells_.clear();
}

void StampAction::setCategory(const std::string& key, int count) {
  cancelLoads();
  grid_.removePicture();
  shownKey_ = key;
  // Counted up before the loop, so the cached pictures reused below carry the new number and
  // trimCache() spares them.
  ++showings_;
  markSelected();
  std::vector<Element::Ptr> fromCache;
  for (auto& stamp : categoryStamps(key, count)) {
    if (auto it = cache_.find(stamp.name); it != cache_.end()) {
      it->second.shownAt = showings_;
      fromCache.push_back(it->second.picture);
      continue;
    }
    const auto address = services_.pictureAddress ? services_.pictureAddress(stamp.name) : std::nullopt;
    // A refused name gets no entry in cells_, so loading() does not count it and its cell stays
    // empty.
    if (!address) continue;
    const std::string name = stamp.name;
    auto& cell = cells_[name];
    cell.name = name;
    cell.cell = stamp.cell;
    cell.ticket = services_.pictures.load(*address, [this, name](rt::Result<rt::display::Image> picture) {
      loaded(name, std::move(picture));
    });
  }
  grid_.addPictures(std::move(fromCache));
  trimCache();
}

void StampAction::loaded(const std::string& name, rt::Result<rt::display::Image> picture) {
  const auto it = cells_.find(name);
  if (it == cells_.end()) return;  // cancelled
  // Copied, because the erase below destroys the entry it comes from.
  const StampCell cell = it->second.cell;
  cells_.erase(it);
  if (!picture) {
    ExternalLogger::log("stamp picker: " + name + " not loaded: " + picture.error().describe());
    return;
  }
  auto bitmap = rt::display::Bitmap::create(name, std::make_shared<const rt::display::Image>(std::move(*picture)));
  bitmap->setPosition(cell.x, cell.y);
  bitmap->setWidth(STAMP_CELL_SIZE);
  bitmap->setHeight(STAMP_CELL_SIZE);
  // Cache and grid share one bitmap. Its position stays right on a later showing because a name
  // contains the stamp's number, which fixes its cell.
  cache_.try_emplace(name, Cached{bitmap, showings_});
  grid_.addPicture(std::move(bitmap), false);
  trimCache();
}

// Drops one picture per pass, the one with the lowest number: with marks 3, 4 and 5 those of 3 go
// first. Among equal marks the first name goes, so an older category can be left in part.
void StampAction::trimCache() {
  while (cache_.size() > CACHE_LIMIT) {
    auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                   [](const auto& a, const auto& b) { return a.second.shownAt < b.second.shownAt; });
    if (oldest->second.shownAt == showings_) return;  // every kept picture is on the grid
    cache_.erase(oldest);
  }
}

// Loads are cancelled first, so no late picture refills the emptied grid. The category buttons
// stay.
void StampAction::clear() {
  cancelLoads();
  grid_.removePicture();
  cache_.clear();
}

}  // namespace app
