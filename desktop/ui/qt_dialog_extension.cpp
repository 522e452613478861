/*
 * Lays alerts, the busy indicator and toasts over the screen as child widgets. Alerts and the
 * indicator take the same path: a full-screen layer, a centred card inside it, then present(),
 * which records the layer, raises it and gives it the keyboard. A toast goes up as a bare label
 * instead. Closing an alert or indicator hides it at once and deletes it later, so code that may
 * outlive the widget holds a QPointer, and shown_ lets the destructor delete what is left.
 */
#include "desktop/ui/qt_dialog_extension.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <utility>

#include "desktop/ui/screen_overlay.h"

namespace desk {
namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A layer over the whole screen that follows its size, dims what lies below and keeps
// taps and keys from reaching it. Esc (the back key) and, when given, a tap beside the
// card run `onBack`.
class Overlay final : public QWidget {
 public:
  explicit Overlay(QWidget& screen) : QWidget(&screen) {
    setAttribute(Qt::WA_StyledBackground);
    // The rule matches by object name, so the card and labels inside the layer do not pick up the
    // dimming.
    setStyleSheet(QStringLiteral("QWidget#overlay { background: rgba(0, 0, 0, 110); }"));
    setObjectName(QStringLiteral("overlay"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(screen.rect());
    screen.installEventFilter(this);
    markAsScreenOverlay(*this);
  }

  std::function<void()> onBack;
  bool backOnTap = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }
  void keyPressEvent(QKeyEvent* event) override {
    // onBack may schedule this widget's deletion but must not delete it on the spot: the running
    // function is stored in it.
    if (event->key() == Qt::Key_Escape && onBack) onBack();
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (backOnTap && onBack) onBack();
    event->accept();
  }
};

QWidget* card(Overlay& overlay, const QString& style) {
  auto* frame = new QWidget(&overlay);
  frame->setObjectName(QStringLiteral("card"));
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setStyleSheet(style);
  auto* outer = new QVBoxLayout(&overlay);
  outer->addStretch();
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(frame);
  row->addStretch();
  outer->addLayout(row);
  outer->addStretch();
  return frame;
}

class Indicator final : public rt::ui::ActivityIndicator {
 public:
  explicit Indicator(QWidget* overlay) : overlay_(overlay) {}
  ~Indicator() override { dismiss(); }
  void dismiss() override {
    if (overlay_) {
      overlay_->hide();
      overlay_->deleteLater();
    }
    overlay_ = nullptr;
  }
  // Asks isHidden() rather than isVisible(), which would also be false while the window itself is
  // not showing.
  bool shown() const override { return overlay_ && !overlay_->isHidden(); }

 private:
  QPointer<QWidget> overlay_;
};

}  // namespace

QtDialogExtension::QtDialogExtension(rt::EventLoop& loop, QWidget& screen) : loop_(loop), screen_(screen) {}

QtDialogExtension::~QtDialogExtension() {
  // Widgets already gone read as null, which delete ignores. An answer already posted is
  // unaffected, since it holds only the handler and index.
  for (auto& widget : shown_) delete widget.data();
}

rt::Status QtDialogExtension::init() { return {}; }

void QtDialogExtension::present(QWidget& overlay) {
  std::erase_if(shown_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  shown_.emplace_back(&overlay);
  overlay.show();
  overlay.raise();
  overlay.setFocus();
}

void QtDialogExtension::showAlert(rt::ui::Alert alert, rt::ui::AlertClosed closed) {
  auto* overlay = new Overlay(screen_);
  QWidget* frame = card(*overlay, QStringLiteral("QWidget#card { background: #fafafa; border-radius: 8px; }"
                                                 "QLabel { color: #202020; }"));
  // Four fifths of the screen but at least 200: a width of 1000 gives 800, while 200 gives 160 and
  // is raised to 200.
  frame->setMaximumWidth(std::max(200, screen_.width() * 4 / 5));
  auto* column = new QVBoxLayout(frame);
  if (!alert.title.empty()) {
    auto* title = new QLabel(fromUtf8(alert.title), frame);
    title->setObjectName(QStringLiteral("title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    column->addWidget(title);
  }
  auto* message = new QLabel(fromUtf8(alert.message), frame);
  message->setObjectName(QStringLiteral("message"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  column->addWidget(message);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  column->addLayout(buttons);

  // Runs once: the first button press or back key closes the alert for good.
  auto answer = std::make_shared<rt::ui::AlertClosed>(std::move(closed));
  QPointer<QWidget> alive(overlay);
  // The buttons and the back key share one answer. It is moved out and cleared, so a second press
  // before the deferred deletion finds it empty and stops. Posting lets the press finish before
  // the handler runs.
  auto close = [this, answer, alive](int index) {
    if (!alive || !*answer) return;
    loop_.post([done = std::move(*answer), index] { done(index); });
    *answer = nullptr;
    alive->hide();
    alive->deleteLater();
  };
  for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
    auto* button = new QPushButton(fromUtf8(alert.buttons[i]), frame);
    // With the overlay as context, the connection ends when the overlay is destroyed.
    QObject::connect(button, &QPushButton::clicked, overlay, [close, i] { close(static_cast<int>(i)); });
    buttons->addWidget(button);
  }
  overlay->onBack = [close] { close(rt::ui::kAlertDismissed); };
  present(*overlay);
}

std::unique_ptr<rt::ui::ActivityIndicator> QtDialogExtension::showActivityIndicator(bool cancelable) {
  auto* overlay = new Overlay(screen_);
  QWidget* frame =
      card(*overlay, QStringLiteral("QWidget#card { background: rgba(20, 20, 20, 220); border-radius: 8px; }"));
  auto* column = new QVBoxLayout(frame);
  auto* spinner = new QProgressBar(frame);
  spinner->setObjectName(QStringLiteral("busy"));
  spinner->setRange(0, 0);  // busy: no progress to show
  spinner->setTextVisible(false);
  spinner->setFixedWidth(std::max(80, screen_.width() / 4));
  column->addWidget(spinner);
  // Otherwise onBack stays empty and the layer swallows keys and taps until the handle is
  // dismissed.
  if (cancelable) {
    QPointer<QWidget> alive(overlay);
    overlay->backOnTap = true;
    overlay->onBack = [alive] {
      if (!alive) return;
      // No callback reports the cancel; the handle's shown() turns false from here on.
      alive->hide();
      alive->deleteLater();
    };
  }
  present(*overlay);
  return std::make_unique<Indicator>(overlay);
}

void QtDialogExtension::toast(std::string_view text) {
  auto* label = new QLabel(fromUtf8(text), &screen_);
  label->setObjectName(QStringLiteral("toast"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(
      QStringLiteral("background: rgba(30, 30, 30, 220); color: white; border-radius: 12px; padding: 8px;"));
  label->setMaximumWidth(std::max(120, screen_.width() * 4 / 5));
  label->adjustSize();
  // Needs the size from adjustSize(), which itself needs the maximum width. The label is centred
  // with its bottom edge at four fifths of the height: on a 400 by 800 screen, a 100 by 40 label
  // goes to (150, 600).
  label->move((screen_.width() - label->width()) / 2, screen_.height() * 4 / 5 - label->height());
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  markAsScreenOverlay(*label);
  shown_.emplace_back(label);
  label->show();
  label->raise();
  // The label is the timer's context, so the call is dropped if the destructor deletes it first.
  QTimer::singleShot(TOAST_MS, label, &QObject::deleteLater);
}

}  // namespace desk
