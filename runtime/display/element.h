#pragma once
// A named element of the display tree. It holds children and a timeline of numbered
// frames (from 1): the current frame decides which art is drawn and which children are
// present. Children keep their identity and state across frames; a frame only decides
// whether they take part in drawing and hit testing. Lookup by name sees every child of
// every frame, so code can reach an element before its frame is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/display/art.h"
#include "runtime/display/events.h"
#include "runtime/display/geometry.h"

namespace rt::display {

class Stage;

enum class ElementKind : std::uint8_t { Clip, Text, Bitmap, Video, RichText };

struct Frame {
  std::string label;  // for designers and debug output
  Art art;
};

class Element : public std::enable_shared_from_this<Element> {
 public:
  using Ptr = std::shared_ptr<Element>;

  // A clip: a container with frames and art.
  static Ptr create(std::string name);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  ElementKind kind() const { return kind_; }
  const std::string& name() const { return name_; }

  // ---- Tree
  Element* parent() const { return parent_; }
  Stage* stage() const;  // the stage this element is shown on, or null
  // Names from the topmost named ancestor down, dot-separated: "main_mc.menu_mc.update_bt".
  std::string path() const;
  const std::vector<Ptr>& children() const { return children_; }  // bottom to top
  // Puts `child` on top (taking it from its former parent); `presentIn` lists this
  // element's frames in which the child shows, empty meaning every frame.
  void addChild(Ptr child, std::vector<int> presentIn = {});
  // Takes `child` off this element; null when it is not a child.
  Ptr removeChild(Element& child);
  Element* child(std::string_view name) const;
  // A dot-separated path of child names below this element; null when any step is missing.
  Element* find(std::string_view path) const;
  template <class T>
  T* find(std::string_view path) const {
    return dynamic_cast<T*>(find(path));
  }
  // Present in its parent's current frame (the topmost element always is).
  bool present() const;
  // On a stage, and it and every ancestor present, visible and not fully transparent.
  bool shown() const;

  // ---- Frames
  int totalFrames() const { return frames_.empty() ? 1 : static_cast<int>(frames_.size()); }
  int currentFrame() const { return currentFrame_; }
  std::string_view currentLabel() const;
  void setFrames(std::vector<Frame> frames);
  const Art& art() const;  // of the current frame
  // Increments whenever setFrames replaces the timeline, so a renderer can keep drawn art.
  std::uint64_t framesRevision() const { return framesRevision_; }
  // A frame number outside 1..totalFrames is brought to the nearest end, as a timeline does.
  void gotoAndStop(int frame);
  void gotoAndPlay(int frame);
  void play();
  void stop();
  bool playing() const { return playing_; }

  // ---- Placement (in the parent's coordinates) and look
  double x() const { return x_; }
  double y() const { return y_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double x, double y);
  double scaleX() const { return scaleX_; }
  double scaleY() const { return scaleY_; }
  void setScaleX(double v);
  void setScaleY(double v);
  double rotation() const { return rotation_; }  // degrees, clockwise
  void setRotation(double degrees);
  double alpha() const { return alpha_; }
  void setAlpha(double v);  // kept within 0..1
  bool visible() const { return visible_; }
  void setVisible(bool v);
  // Width and height of the content as placed in the parent. Setting them scales a clip
  // or bitmap (a content of zero size stays as it is) and resizes the box of a text field
  // or video surface. The setters assume no rotation.
  double width() const;
  double height() const;
  virtual void setWidth(double w);
  virtual void setHeight(double h);

  Transform localTransform() const;
  Transform stageTransform() const;  // own coordinates to stage pixels
  Point localToGlobal(Point p) const;
  Point globalToLocal(Point p) const;
  // Own content of the current frame and the present children's, in own coordinates.
  Rect localBounds() const;

  // ---- Mask: only the parts of this element that fall on the mask's shapes are drawn and
  // hit. The mask itself is not drawn but still catches the pointer like any element.
  void setMask(Element* mask);
  Element* mask() const { return mask_.lock().get(); }

  // ---- Input
  // A disabled element keeps its listeners; button helpers leave its look alone.
  bool enabled() const { return enabled_; }
  void setEnabled(bool v);
  // false: the element's own content lets the pointer through (its children may still catch it).
  bool mouseEnabled() const { return mouseEnabled_; }
  void setMouseEnabled(bool v) { mouseEnabled_ = v; }
  // false: the children are never targets; a hit on them counts as a hit on this element.
  bool mouseChildren() const { return mouseChildren_; }
  void setMouseChildren(bool v) { mouseChildren_ = v; }
  // Marks a button: the platform shows a hand cursor over it.
  bool buttonMode() const { return buttonMode_; }
  void setButtonMode(bool v) { buttonMode_ = v; }

  // Listeners are named: adding one with the same type and key replaces it, so wiring an
  // element twice has no further effect.
  void listen(EventType type, std::string key, EventHandler handler);
  void unlisten(EventType type, std::string_view key);
  bool listens(EventType type, std::string_view key) const;
  // Runs this element's listeners of the event's type (the event's currentTarget is set).
  void notifyListeners(Event& event);

  // ---- Drawing support
  // The area this element and its descendants covered on the stage at the last change
  // collection (empty when not drawn then); the renderer uses it to skip what lies
  // outside the region being drawn.
  const Rect& drawnBounds() const { return drawnBounds_; }
  // Whether this element is drawn at all: present, visible, not fully transparent and
  // not serving as another element's mask.
  bool drawable() const;
  // Own content (art of the current frame, or a text field's box) in own coordinates.
  virtual Rect contentBounds() const;
  // Whether a point in own coordinates falls on the own content.
  virtual bool contentContains(Point local) const;

 protected:
  Element(ElementKind kind, std::string name);
  // Every change of what is drawn goes through here so the stage knows what to redraw.
  void changed();

 private:
  friend class Stage;
  friend class ChangeCollector;

  struct Listener {
    EventType type;
    std::string key;
    std::shared_ptr<EventHandler> handler;
  };

  void setFrame(int frame);
  void advanceFrame();  // a playing element's step on the stage's frame clock
  bool anyPlaying() const;
  Element* topmost();

  ElementKind kind_;
  std::string name_;
  Element* parent_ = nullptr;
  Stage* ownerStage_ = nullptr;  // set on the stage's root only
  std::vector<Ptr> children_;
  std::vector<int> presentIn_;  // frames of the parent; empty: all
  std::vector<Frame> frames_;
  std::uint64_t framesRevision_ = 0;
  int currentFrame_ = 1;
  bool playing_ = false;

  double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
  bool visible_ = true, enabled_ = true, mouseEnabled_ = true, mouseChildren_ = true, buttonMode_ = false;
  std::weak_ptr<Element> mask_;
  std::weak_ptr<Element> maskedElement_;  // the element this one masks

  std::vector<Listener> listeners_;

  bool dirty_ = true;  // own look or placement changed since the last collection
  bool descendantDirty_ = false;
  Rect drawnBounds_;
};

}  // namespace rt::display
