#pragma once
// The phone's screen in a widget: shows the renderer's frame at the window's zoom, and
// turns mouse, keyboard and input-method events into the stage's pointer, key and text
// input. Stage pixels are the phone's pixels; the widget shows them `zoom` times as large.

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "desktop/render/renderer.h"
#include "desktop/shell/web_view_layer.h"
#include "runtime/display/stage.h"

namespace desk {

class StageView final : public QWidget {
 public:
  StageView(rt::display::Stage& stage, Renderer& renderer, double zoom, QWidget* parent = nullptr);

  rt::display::Stage& stage() { return stage_; }
  double zoom() const { return zoom_; }
  QPointF toStage(QPointF widgetPoint) const { return widgetPoint / zoom_; }
  QPointF toWidget(QPointF stagePoint) const { return stagePoint * zoom_; }
  // Gives the stage this size; a widget resize that rounds to it leaves it exact.
  void setStageSize(QSize stagePixels);
  QSize stageSize() const { return stageSize_; }
  // The widget size that shows a stage of `stagePixels`.
  QSize widgetSizeFor(QSize stagePixels) const;

  // Brings the frame up to date and repaints the parts that changed.
  void renderNow();
  // The screen as a person sees it, in stage pixels: the frame with the shown web views in it.
  QImage screenshot();
  // The app's main web view over the screen at its viewport (none: null); replaces the
  // earlier main one.
  void setWebViewLayer(WebViewLayer* layer);
  // Further web views (the diamond page over the chat), above those added before; each
  // must be removed before it goes away.
  void addWebViewLayer(WebViewLayer& layer);
  void removeWebViewLayer(WebViewLayer& layer);
  const std::vector<WebViewLayer*>& webViewLayers() const { return webViews_; }

  QSize sizeHint() const override;
  // The focused field as the input method sees it: enabled, its text, caret and selection,
  // and the caret's place on the widget for the candidate window.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void scheduleRender();
  void followPointer();
  void placeWebView(WebViewLayer& layer);
  rt::display::Point stagePoint(QPointF widgetPoint) const;

  rt::display::Stage& stage_;
  Renderer& renderer_;
  double zoom_;
  bool renderQueued_ = false;
  bool imFollowing_ = false;  // a field had the focus at the last frame
  QSize stageSize_;  // as last set; the stage learns it on its loop
  WebViewLayer* mainWebView_ = nullptr;
  std::vector<WebViewLayer*> webViews_;  // bottom to top
  // Measuring only (desktop/media/frame_times.h): video pictures drawn into the frame and
  // not yet painted on the widget, and the latest one painted.
  std::vector<std::shared_ptr<const rt::display::Image>> unpaintedVideo_;
  std::shared_ptr<const rt::display::Image> paintedVideo_;
};

}  // namespace desk
