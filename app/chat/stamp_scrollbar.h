#pragma once
// The stamp grid of the template panel: the stamp pictures in `content.contentBody`, in a
// finger-scrolled list (scroll_list.h) whose slider shows only while it moves. A tap on a
// picture (press and release on it within 10 pixels both ways) sends its name.

#include <functional>
#include <memory>
#include <string>

#include "app/chat/scroll_list.h"

namespace app {

class StampScrollbar {
 public:
  static constexpr double TAP_SLOP = 10;
  using Send = std::function<void(const std::string& pictureName)>;

  StampScrollbar(rt::EventLoop& loop, rt::display::Element& root);
  ~StampScrollbar();

  // Sets the scrolling up and keeps the sending callback.
  void init(Send send);
  // Takes every picture off the grid.
  void removePicture();
  // Adds a picture (placed and named by the caller) with its tap, the grid back at its top.
  void addPicture(rt::display::Element::Ptr picture, bool fromCache);
  // Adds pictures at once (kept ones coming back), the grid measured once.
  void addPictures(std::vector<rt::display::Element::Ptr> pictures);

  ScrollList& list() { return list_; }

 private:
  void wire(rt::display::Element::Ptr picture);

  ScrollList list_;
  Send send_;
  std::optional<rt::display::Point> pressedAt_;
  std::vector<rt::display::Element::Ptr> pictures_;
};

}  // namespace app
