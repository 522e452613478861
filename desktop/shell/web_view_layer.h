#pragma once
// The native web view as the shell lays it over the phone screen. The shell places it
// (its rectangle in the phone's pixels, shown or hidden) and composites what it shows into
// screenshots, so that a screenshot is what a person sees. Only this header is shared with
// the browser library (desktop/web/), which implements it.

#include <QImage>
#include <QRect>
#include <functional>
#include <utility>

class QWidget;

namespace desk {

class WebViewLayer {
 public:
  virtual ~WebViewLayer() = default;

  bool shown() const { return shown_; }
  // The stage pixels it covers.
  QRect viewport() const { return viewport_; }
  // Hidden, it keeps its page, its history and any load under way.
  void setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    placementChanged();
  }
  void setViewport(QRect viewport) {
    if (viewport == viewport_) return;
    viewport_ = viewport;
    placementChanged();
  }
  // The shell's hook: runs after every change of place or visibility.
  void setPlacementListener(std::function<void()> listener) { placementListener_ = std::move(listener); }

  // Its own widget, which the shell lays over the screen at the viewport; null when the
  // shell paints the snapshot itself.
  virtual QWidget* widget() = 0;
  // What it shows now, at the viewport's size.
  virtual QImage snapshot() const = 0;

 private:
  void placementChanged() {
    if (placementListener_) placementListener_();
  }

  bool shown_ = false;
  QRect viewport_;
  std::function<void()> placementListener_;
};

// For runs that want no browser engine: a plain panel where the web view would be.
class PlaceholderWebView final : public WebViewLayer {
 public:
  QWidget* widget() override { return nullptr; }
  QImage snapshot() const override;
};

}  // namespace desk
