/*
 * Passes Qt's mouse, keyboard and input-method events to the stage and paints the renderer's frame
 * back at the window's zoom. A stage change queues one renderNow, which brings the frame up to
 * date and asks Qt to repaint the changed rectangles; paintEvent then draws the finished frame and
 * the web views that have no widget of their own. Stage pixels become widget pixels by multiplying
 * by zoom_, and viewports are in stage pixels too. Web view layers are held as plain pointers, so
 * a layer has to be removed while it still exists.
 */
#include "desktop/shell/stage_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "desktop/media/frame_times.h"
#include "desktop/ui/screen_overlay.h"
#include "runtime/display/text_field.h"

namespace desk {
namespace {

using rt::display::Key;

// The stage's key for a Qt key, or Other when the key only types text.
Key keyOf(const QKeyEvent& e) {
  const bool ctrl = e.modifiers() & Qt::ControlModifier;
  switch (e.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
      return Key::Back;
    case Qt::Key_Menu:
    case Qt::Key_F2:
      return Key::Menu;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Key::Enter;
    case Qt::Key_Backspace:
      return Key::Backspace;
    case Qt::Key_Delete:
      return Key::Delete;
    case Qt::Key_Left:
      return Key::Left;
    case Qt::Key_Right:
      return Key::Right;
    case Qt::Key_Home:
      return Key::Home;
    case Qt::Key_End:
      return Key::End;
    case Qt::Key_A:
      // A plain A falls through to Other, so keyPressEvent types it as text.
      return ctrl ? Key::SelectAll : Key::Other;
    default:
      return Key::Other;
  }
}

}  // namespace

StageView::StageView(rt::display::Stage& stage, Renderer& renderer, double zoom, QWidget* parent)
    : QWidget(parent), stage_(stage), renderer_(renderer), zoom_(zoom), stageSize_(stage.width(), stage.height()) {
  // Delivers moves with no button down, which hovering and the hand cursor depend on.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent has to cover every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  stage_.setChangeListener([this] { scheduleRender(); });
  renderer_.keepDrawnVideoFrames(media::FrameTimes::active() != nullptr);
  scheduleRender();
}

QSize StageView::widgetSizeFor(QSize stagePixels) const {
  return {static_cast<int>(std::lround(stagePixels.width() * zoom_)),
          static_cast<int>(std::lround(stagePixels.height() * zoom_))};
}

QSize StageView::sizeHint() const { return widgetSizeFor(stageSize_); }

// stageSize_ changes at once, so sizeHint and the check in resizeEvent use the new size even if
// the stage applies it later.
void StageView::setStageSize(QSize stagePixels) {
  stageSize_ = stagePixels;
  stage_.resize(stagePixels.width(), stagePixels.height());
}

void StageView::setWebViewLayer(WebViewLayer* layer) {
  // Goes first because removal clears mainWebView_.
  if (mainWebView_) removeWebViewLayer(*mainWebView_);
  mainWebView_ = layer;
  if (layer) addWebViewLayer(*layer);
}

void StageView::addWebViewLayer(WebViewLayer& layer) {
  if (std::find(webViews_.begin(), webViews_.end(), &layer) != webViews_.end()) return;
  webViews_.push_back(&layer);
  // A widget of its own lies over the screen, as the phone's native view lies over the app.
  if (QWidget* w = layer.widget()) {
    // Changing the parent hides a widget in Qt; placeWebView below shows it again if the layer is
    // shown.
    w->setParent(this);
    w->raise();
  }
  layer.setPlacementListener([this, &layer] { placeWebView(layer); });
  placeWebView(layer);
}

void StageView::removeWebViewLayer(WebViewLayer& layer) {
  const auto it = std::find(webViews_.begin(), webViews_.end(), &layer);
  if (it == webViews_.end()) return;
  webViews_.erase(it);
  if (mainWebView_ == &layer) mainWebView_ = nullptr;
  // The listener refers to the layer and this view, so it is dropped together with the list entry.
  layer.setPlacementListener({});
  if (QWidget* w = layer.widget()) w->hide();
  update();
}

void StageView::placeWebView(WebViewLayer& layer) {
  if (QWidget* w = layer.widget()) {
    const QRect v = layer.viewport();
    // Rounds outward so no covered pixel is lost: at zoom 0.5 a viewport 101 wide at x 0 gives
    // 50.5, hence a widget 51 wide.
    w->setGeometry(QRectF(toWidget(v.topLeft()), QSizeF(v.size()) * zoom_).toAlignedRect());
    w->setVisible(layer.shown());
  }
  update();
}

void StageView::scheduleRender() {
  if (renderQueued_) return;
  renderQueued_ = true;
  // Coalesces every change made while the loop is busy into one frame.
  QTimer::singleShot(0, this, [this] {
    // Cleared before rendering, so a change made during renderNow queues another frame instead of
    // being lost.
    renderQueued_ = false;
    renderNow();
  });
}

void StageView::renderNow() {
  const auto region = renderer_.render(stage_);
  // A picture is skipped when it is the newest one waiting, or the last painted one if none waits,
  // so redrawing one unchanged picture is not noted twice.
  if (auto* times = media::FrameTimes::active())
    for (const auto& picture : renderer_.drawnVideoFrames())
      if (unpaintedVideo_.empty() ? picture != paintedVideo_ : picture != unpaintedVideo_.back()) {
        times->notePicture("rendered", *picture);
        unpaintedVideo_.push_back(picture);
      }
  // A widget that is never painted (hidden) keeps only its newest few.
  if (unpaintedVideo_.size() > 8) unpaintedVideo_.erase(unpaintedVideo_.begin(), unpaintedVideo_.end() - 8);
  // The input method follows the focused field's caret (its candidate window sits there).
  const auto* field = stage_.focus();
  if (field || imFollowing_) {
    // Remembering the last state gives one more update after the focus goes, which tells the input
    // method that editing has ended.
    imFollowing_ = field != nullptr;
    QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImQueryInput);
  }
  for (const auto& r : region.rects()) {
    // Scaled edges fall between pixels and smoothing reads neighbours, so the area is rounded
    // outward and widened by one. At zoom 0.75, stage x 3 to 10 becomes 2.25 to 7.5, then 2 to 8,
    // then 1 to 9.
    const QRectF w(toWidget({r.x, r.y}), toWidget({r.right(), r.bottom()}));
    update(w.toAlignedRect().adjusted(-1, -1, 1, 1));
  }
}

QImage StageView::screenshot() {
  // Renders directly, without waiting for a queued frame, so the shot has the latest changes.
  renderNow();
  // A copy, because the overlays drawn below must not end up in the renderer's own frame.
  QImage shot = renderer_.frame().copy();
  QPainter p(&shot);
  for (WebViewLayer* layer : webViews_)
    if (layer->shown()) p.drawImage(layer->viewport(), layer->snapshot());
  drawScreenOverlays(*this, p, zoom_);  // dialogs and toasts over the screen
  p.end();
  return shot;
}

void StageView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ != 1.0);
  p.setClipRegion(event->region());
  const QImage& frame = renderer_.frame();
  // Fills whatever the frame leaves uncovered, for instance while the widget is already larger
  // than the frame.
  p.fillRect(rect(), Qt::black);
  p.drawImage(QRectF(QPointF(0, 0), QSizeF(frame.size()) * zoom_), frame);
  for (WebViewLayer* layer : webViews_) {
    // Qt paints layers that are widgets; only screenshot() needs their snapshots.
    if (!layer->shown() || layer->widget()) continue;
    const QRect v = layer->viewport();
    p.drawImage(QRectF(toWidget(v.topLeft()), QSizeF(v.size()) * zoom_), layer->snapshot());
  }
  if (unpaintedVideo_.empty()) return;
  if (auto* times = media::FrameTimes::active())
    for (const auto& picture : unpaintedVideo_) times->notePicture("painted", *picture);
  paintedVideo_ = unpaintedVideo_.back();
  unpaintedVideo_.clear();
}

void StageView::resizeEvent(QResizeEvent*) {
  // Window managers round sizes; only a real change of the window resizes the phone.
  const QSize fits(std::max(1, static_cast<int>(std::lround(width() / zoom_))),
                   std::max(1, static_cast<int>(std::lround(height() / zoom_))));
  // Without this check, rounding would feed back into the stage: at zoom 0.5 a stage 1081 wide
  // shows as 541, which maps back to 1082. Sizes within one stage pixel in both directions are
  // left alone too.
  if (widgetSizeFor(stageSize_) == size() || (std::abs(fits.width() - stageSize_.width()) <= 1 &&
                                              std::abs(fits.height() - stageSize_.height()) <= 1))
    return;
  setStageSize(fits);
}

rt::display::Point StageView::stagePoint(QPointF widgetPoint) const {
  const QPointF s = toStage(widgetPoint);
  return {s.x(), s.y()};
}

void StageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus();
  // A tap ends a composition: the input method commits it before the caret moves.
  if (stage_.focus() && stage_.focus()->composing()) QGuiApplication::inputMethod()->commit();
  stage_.pointerDown(stagePoint(event->position()));
  followPointer();
}

void StageView::mouseMoveEvent(QMouseEvent* event) {
  stage_.pointerMove(stagePoint(event->position()));
  followPointer();
}

void StageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  stage_.pointerUp(stagePoint(event->position()));
  followPointer();
}

void StageView::leaveEvent(QEvent*) { stage_.pointerLeave(); }

// The view may be gone when the posted task runs, so it is held by QPointer and tested before the
// stage is read.
void StageView::followPointer() {
  // Runs after the pointer task just queued, when the stage knows what is under the pointer.
  stage_.loop().post([view = QPointer<StageView>(this), &stage = stage_] {
    if (!view) return;
    bool button = false;
    // Climbs from the hovered element through its parents, so a child inside a button also gives
    // the hand.
    for (auto* e = stage.hovered(); e && !button; e = e->parent()) button = e->buttonMode();
    view->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
}

// Order matters: stage keys first, then paste, then printable text. What is left goes to QWidget,
// which lets the parent handle it.
void StageView::keyPressEvent(QKeyEvent* event) {
  const Key key = keyOf(*event);
  if (key != Key::Other) {
    stage_.keyDown(key, event->modifiers() & Qt::ShiftModifier);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    stage_.textInput(QGuiApplication::clipboard()->text().toStdString());
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text[0].isPrint()) {
    stage_.textInput(text.toStdString());
    return;
  }
  QWidget::keyPressEvent(event);
}

void StageView::inputMethodEvent(QInputMethodEvent* event) {
  // The composition's cursor comes as an attribute, in UTF-16 units of the composition.
  qsizetype cursor16 = event->preeditString().size();
  for (const auto& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor) cursor16 = a.start;
  const QString preedit = event->preeditString();
  // Converts UTF-16 units to code points after clamping. With a letter, a surrogate pair and a
  // letter, cursor 3 becomes 2. With no cursor attribute, the end of the composition is used.
  const auto cursor = static_cast<std::size_t>(preedit.left(std::clamp<qsizetype>(cursor16, 0, preedit.size())).toUcs4().size());
  stage_.inputMethod(event->commitString().toStdString(), preedit.toStdString(), cursor);
  event->accept();
}

QVariant StageView::inputMethodQuery(Qt::InputMethodQuery query) const {
  const rt::display::TextField* field = stage_.focus();
  const bool editing = field && field->input();
  // Answered before the editing check, so losing the field reports false and switches the input
  // method off.
  if (query == Qt::ImEnabled) return editing;
  if (!editing) return QWidget::inputMethodQuery(query);
  const QString text = QString::fromStdString(field->text());
  // Character indices of the model are code points; the input method counts UTF-16 units.
  auto utf16 = [&](std::size_t index) {
    qsizetype units = 0;
    // A surrogate pair advances two units: in a text of a letter, a pair and a letter, index 2
    // gives 3. An index past the end stops at the text's length.
    for (std::size_t i = 0; i < index && units < text.size(); ++i) units += text[units].isHighSurrogate() ? 2 : 1;
    return static_cast<int>(std::min(units, text.size()));
  };
  switch (query) {
    case Qt::ImCursorRectangle: {
      const auto r = stage_.inputCaretRect();
      if (!r) return QRect();
      return QRectF(toWidget({r->x, r->y}), toWidget({r->right(), r->bottom()})).toAlignedRect();
    }
    case Qt::ImSurroundingText:
      return text;
    case Qt::ImCursorPosition:
      return utf16(field->caretIndex());
    case Qt::ImAnchorPosition:
      // The anchor is the selection end away from the caret: for 2 to 5 with the caret at 5 it is
      // 2, with the caret at 2 it is 5.
      return utf16(field->selectionBegin() == field->caretIndex() ? field->selectionEnd() : field->selectionBegin());
    case Qt::ImCurrentSelection:
      return text.mid(utf16(field->selectionBegin()), utf16(field->selectionEnd()) - utf16(field->selectionBegin()));
    default:
      return QWidget::inputMethodQuery(query);
  }
}

}  // namespace desk
