#pragma once
// The native web view as the shell lays it over the phone screen. The web view itself
// belongs to the web layer; the shell only places it, and composites what it shows into
// screenshots so that a screenshot is what a person sees.

#include <QImage>
#include <QRect>

class QWidget;

namespace desk {

class WebViewLayer {
 public:
  virtual ~WebViewLayer() = default;
  virtual bool shown() const = 0;
  // The stage pixels it covers.
  virtual QRect viewport() const = 0;
  // Its own widget, laid over the screen at the viewport; null when the shell paints the
  // snapshot itself.
  virtual QWidget* widget() = 0;
  // What it shows now, at the viewport's size.
  virtual QImage snapshot() const = 0;
};

// Stands where the web view will be until the web layer provides it: a plain panel that
// says so, shown and placed on request.
class PlaceholderWebView final : public WebViewLayer {
 public:
  void show(QRect viewport);
  void hide() { shown_ = false; }

  bool shown() const override { return shown_; }
  QRect viewport() const override { return viewport_; }
  QWidget* widget() override { return nullptr; }
  QImage snapshot() const override;

 private:
  bool shown_ = false;
  QRect viewport_;
};

}  // namespace desk
