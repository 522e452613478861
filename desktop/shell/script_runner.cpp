/*
 * Plays a parsed script against the phone window, one command at a time, on Qt's event loop. Each
 * command ends by passing, by failing, or by starting a wait that is polled until it does one or
 * the other. Passing moves to the next command through a timer, so the app handles its own events
 * in between, while the first failure ends the run. Touches and keys are sent as Qt events to the
 * view, to a dialog's button or to the web page's input widget. Page contents are read by scripts
 * whose answers arrive later, so those reads are built on the same polling.
 */
#include "desktop/shell/script_runner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>
#include <map>
#include <memory>
#include <optional>

#include "desktop/shell/screen_search.h"

namespace desk {
namespace {

using Op = ScriptCommand::Op;

// Holds each key name the script parser accepts; a name added there needs an entry here.
const std::map<std::string, Qt::Key>& keyTable() {
  static const std::map<std::string, Qt::Key> keys = {
      {"back", Qt::Key_Escape}, {"menu", Qt::Key_F2},     {"enter", Qt::Key_Return}, {"backspace", Qt::Key_Backspace},
      {"delete", Qt::Key_Delete}, {"left", Qt::Key_Left}, {"right", Qt::Key_Right},  {"home", Qt::Key_Home},
      {"end", Qt::Key_End}};
  return keys;
}

}  // namespace

// The page's text as a person reads it.
constexpr const char* kPageTextScript = "document.body ? document.body.innerText : ''";
// How long a touch on the page waits for its target to show.
constexpr int kPageScriptMs = 10'000;

// Where a touch on the page goes, found without changing the page: the centre of the first
// visible button or input whose label holds the text, else of the first visible run of
// page text holding it; "x,y" in CSS pixels of the view, or "" when nothing visible has it.
constexpr const char* kFindTextScript = R"((function (needle) {
  function seen(r) { return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 &&
                            r.top < innerHeight && r.left < innerWidth; }
  function centre(r) { return (r.left + r.width / 2) + ',' + (r.top + r.height / 2); }
  var controls = document.querySelectorAll('button, input[type=submit], input[type=button], a');
  for (var i = 0; i < controls.length; ++i) {
    var label = controls[i].value || controls[i].innerText || '';
    var r = controls[i].getBoundingClientRect();
    if (label.indexOf(needle) >= 0 && seen(r)) return centre(r);
  }
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    var node = walker.currentNode, at = node.data.indexOf(needle);
    if (at < 0) continue;
    var range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + needle.length);
    var box = range.getBoundingClientRect();
    if (seen(box)) return centre(box);
  }
  return '';
})(%1[0]))";
// Answers in the same form as the text search, so one caller can handle both. Matches without area
// or outside the view are passed over.
constexpr const char* kFindCssScript = R"((function (selector) {
  var found = document.querySelectorAll(selector);
  for (var i = 0; i < found.length; ++i) {
    var r = found[i].getBoundingClientRect();
    if (r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth)
      return (r.left + r.width / 2) + ',' + (r.top + r.height / 2);
  }
  return '';
})(%1[0]))";

// A text as a script literal: a JSON array holding it.
QString scriptLiteral(const std::string& text) {
  // JSON quoting keeps quotes and backslashes in the text from ending the literal: say "hi"
  // becomes ["say \"hi\""]. The array is there because a JSON document needs an array or object at
  // its top, and the page scripts take the text out again with [0].
  return QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact));
}

// The window and the transcript belong to the caller and must outlive the runner. `pages` may be
// null; web commands then fail.
ScriptRunner::ScriptRunner(std::vector<ScriptCommand> script, PhoneWindow& window, QtWebViewLayer* pages, QDir outDir,
                           QFile& transcript)
    : script_(std::move(script)), window_(window), browser_(pages), outDir_(std::move(outDir)), transcript_(transcript) {}

void ScriptRunner::start(std::function<void(int)> done) {
  done_ = std::move(done);
  // Started before the first note, so the transcript's times count from here.
  clock_.start();
  note("script of " + std::to_string(script_.size()) + " commands");
  // The first command runs from the event loop, after start() has returned to its caller.
  QTimer::singleShot(kStepMs, [this] { next(); });
}

void ScriptRunner::note(const std::string& line) {
  if (!transcript_.isOpen()) return;
  const QString stamp = QStringLiteral("%1 ms  ").arg(clock_.isValid() ? clock_.elapsed() : 0, 7);
  transcript_.write((stamp + QString::fromStdString(line) + "\n").toUtf8());
  // Flushed line by line, so the transcript is complete up to the last note even if the process
  // ends abruptly.
  transcript_.flush();
}

void ScriptRunner::next() {
  // A timer set before the run ended may still fire.
  if (finished_) return;
  // index_ is past the last command only when all have passed; an empty script therefore succeeds.
  if (index_ >= script_.size()) return finish(true);
  runCurrent();
}

void ScriptRunner::pass(int afterMs) {
  note("  ok");
  ++index_;
  // A timer rather than a direct call: events get handled between commands, and a long script does
  // not deepen the stack. With 0 the next command still waits for a later turn of the loop.
  QTimer::singleShot(afterMs, [this] { next(); });
}

void ScriptRunner::finish(bool ok, const std::string& why) {
  // Only the first result counts, so `done_` is called at most once, with 0 for success and 1 for
  // failure.
  if (finished_) return;
  finished_ = true;
  if (ok)
    note("done: every command passed");
  else
    note("FAILED line " + std::to_string(script_[index_].line) + ": " + why);
  if (done_) done_(ok ? 0 : 1);
}

rt::display::Element* ScriptRunner::element(const std::string& path) {
  return window_.view().stage().root().find(path);
}

// The condition is kept and called on later turns, so it must hold copies of the caller's locals,
// not references. The first check happens at once, which makes a limit of 0 a single look.
void ScriptRunner::waitUntil(std::function<bool()> condition, int limitMs, std::string what) {
  waitCondition_ = std::move(condition);
  waitDeadline_ = clock_.elapsed() + limitMs;
  waitWhat_ = std::move(what);
  poll();
}

void ScriptRunner::poll() {
  if (finished_) return;
  // Rendered before each check, so the condition looks at the stage as of this frame.
  window_.view().renderNow();
  // A condition may end the run itself, when what it waits for can no longer come.
  const bool met = waitCondition_();
  if (finished_) return;
  // Tested before the deadline, so a condition that holds at the last poll passes even if the
  // limit has just run out.
  if (met) return pass();
  if (clock_.elapsed() >= waitDeadline_) return finish(false, waitWhat_ + " did not show within the time limit");
  QTimer::singleShot(kPollMs, [this] { poll(); });
}

void ScriptRunner::pointer(QEvent::Type type, QPointF stagePoint) {
  auto& view = window_.view();
  // Remembered for a later release, which carries no place of its own in the script.
  pointer_ = stagePoint;
  const QPointF local = view.toWidget(stagePoint);
  // Qt separates the button that caused an event from those held after it: a move has no cause but
  // the left button held, making it a drag, and a release has a cause but nothing held.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, local, view.mapToGlobal(local), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &e);
}

void ScriptRunner::key(const std::string& name) {
  // at() throws on an unknown name; the parser lets only the table's names through.
  const Qt::Key k = keyTable().at(name);
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QCoreApplication::sendEvent(&window_.view(), &press);
}

// Every branch must lead to exactly one pass(), finish() or waitUntil(): with none the script
// would stall, and with two passes a command would be skipped.
void ScriptRunner::runCurrent() {
  const ScriptCommand& c = script_[index_];
  note("line " + std::to_string(c.line) + ": " + c.source);
  // Reports the failure itself, so callers just return when it gives false.
  auto centreOf = [&](const std::string& path, QPointF& out) -> bool {
    auto* e = element(path);
    if (!e) {
      finish(false, "no element " + path);
      return false;
    }
    const auto centre = shownCentre(*e);
    if (!centre) {
      finish(false, path + " is not shown");
      return false;
    }
    out = {centre->x, centre->y};
    return true;
  };
  switch (c.op) {
    case Op::Tap: {
      QPointF at;
      if (!centreOf(c.word, at)) return;
      pointer(QEvent::MouseButtonPress, at);
      // The release follows a step later at the same point, even if the element has moved
      // meanwhile. The command passes only after it, so the next one does not start with the
      // button down.
      QTimer::singleShot(kStepMs, [this, at] {
        pointer(QEvent::MouseButtonRelease, at);
        pass();
      });
      return;
    }
    case Op::Press: {
      QPointF at;
      if (!centreOf(c.word, at)) return;
      pointer(QEvent::MouseButtonPress, at);
      return pass();
    }
    case Op::Move: {
      // For a path, the zeros of a and b are replaced by the element's centre; the lookup is
      // skipped when the script gave a point.
      QPointF at(c.a, c.b);
      if (!c.hasPoint && !centreOf(c.word, at)) return;
      pointer(QEvent::MouseMove, at);
      return pass();
    }
    case Op::Release:
      pointer(QEvent::MouseButtonRelease, pointer_);
      return pass();
    case Op::Type: {
      // The whole text travels in one key event, without a key code.
      QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(c.text));
      QCoreApplication::sendEvent(&window_.view(), &typed);
      return pass();
    }
    case Op::Key:
      key(c.word);
      return pass();
    case Op::Answer:
      return answerDialog(c.text);
    case Op::Pick:
      // A relative name is taken from the output folder; an absolute one is kept as it is. The
      // hook may be unset, which counts as no open picker.
      if (!pickFile || !pickFile(outDir_.filePath(QString::fromStdString(c.word)).toStdString()))
        return finish(false, "no photo picker open");
      return pass();
    case Op::WaitElement: {
      const std::string path = c.word;
      // Looked up anew at each poll, because the element may not exist yet. Here a missing element
      // means waiting, while for a tap it is a failure.
      return waitUntil([this, path] { auto* e = element(path); return e && e->shown(); }, c.a, path);
    }
    case Op::WaitText: {
      const std::string text = c.text;
      return waitUntil([this, text] { return showsText(window_.view().stage().root(), text) || dialogShows(text); },
                       c.a, "text \"" + text + "\"");
    }
    case Op::Sleep:
      // Notes "ok" at once; the pause is the delay before the next command.
      return pass(c.a);
    case Op::Screenshot:
    case Op::WindowShot: {
      const QString path = outDir_.filePath(QString::fromStdString(c.word));
      // Saving an image does not create folders, so they are made first.
      QDir().mkpath(QFileInfo(path).absolutePath());
      window_.view().renderNow();
      const bool saved = c.op == Op::Screenshot ? window_.saveScreenshot(path) : window_.view().grab().save(path, "PNG");
      if (!saved) return finish(false, "cannot write " + path.toStdString());
      // Read back from the disk, so the size noted is that of the file actually written.
      const QImage written(path);
      note("  wrote " + path.toStdString() + " (" + std::to_string(written.width()) + " x " +
           std::to_string(written.height()) + ")");
      return pass();
    }
    case Op::Rotate:
      window_.rotate(c.word == "landscape" ? rt::display::Orientation::Landscape : rt::display::Orientation::Portrait);
      // Leaves three steps for the new size to take effect before the next command looks at the
      // stage.
      return pass(kStepMs * 3);
    case Op::Resize:
      window_.setScreenSize({c.a, c.b});
      return pass(kStepMs * 3);
    case Op::WebWaitLoad:
    case Op::WebWaitText:
    case Op::WebTap:
    case Op::WebTapCss:
    case Op::WebType:
    case Op::WebBack:
      return runWeb(c);
    case Op::ExpectFrame: {
      auto* e = element(c.word);
      if (!e) return finish(false, "no element " + c.word);
      // Checked once, without waiting; a script that expects a change has to wait for it first.
      if (e->currentFrame() != c.a)
        return finish(false, c.word + " shows frame " + std::to_string(e->currentFrame()) + ", not " + std::to_string(c.a));
      return pass(0);
    }
    case Op::ExpectShown:
    case Op::ExpectHidden: {
      bool shown = false;
      if (c.word == kBusyIndicator) {
        shown = busyShown();
      } else {
        auto* e = element(c.word);
        // A path that leads nowhere fails "expect hidden" too, so a misspelt path cannot pass as
        // hidden.
        if (!e) return finish(false, "no element " + c.word);
        shown = e->shown();
      }
      if (shown != (c.op == Op::ExpectShown)) return finish(false, c.word + (shown ? " is shown" : " is not shown"));
      return pass(0);
    }
    case Op::Log:
      note("  " + c.text);
      return pass(0);
  }
}

bool ScriptRunner::dialogShows(const std::string& text) const {
  const QString wanted = QString::fromStdString(text);
  // Searches labels at any depth below the view, and only part of a label's text has to match.
  for (const QLabel* label : window_.view().findChildren<QLabel*>())
    if (label->isVisible() && label->text().contains(wanted)) return true;
  return false;
}

bool ScriptRunner::busyShown() const {
  // Matched by object name, so the indicator must be a descendant of the view that carries this
  // name.
  for (const QWidget* w : window_.view().findChildren<QWidget*>(QString::fromUtf8(kBusyIndicator)))
    if (w->isVisible()) return true;
  return false;
}

void ScriptRunner::runWeb(const ScriptCommand& c) {
  if (!browser_) return finish(false, "this run has no browser (--web-placeholder)");
  using Load = QtWebViewLayer::LoadState;
  switch (c.op) {
    case Op::WebWaitLoad:
      return waitUntil(
          [this] {
            // A failed load ends the run at once instead of using up the limit; poll() sees that
            // when the condition returns. A load already finished passes at the first check.
            if (browser_->loadState() == Load::Failed)
              finish(false, "the page did not load: " + browser_->loadError().toStdString());
            return browser_->loadState() == Load::Loaded;
          },
          c.a, "the end of the page's load");
    case Op::WebWaitText: {
      // Answers to questions of an earlier wait may still come; they are not this wait's.
      ++pageTextRound_;
      // Clearing the flag lets this wait ask its own question at once, and clearing the text keeps
      // words of the previous page from satisfying it.
      pageTextAsked_ = false;
      pageText_.clear();
      const std::string text = c.text;
      return waitUntil([this, text] { return pageShows(text); }, c.a, "page text \"" + text + "\"");
    }
    case Op::WebTap:
      return touchPage(QString::fromUtf8(kFindTextScript).arg(scriptLiteral(c.text)), "text \"" + c.text + "\"");
    case Op::WebTapCss:
      return touchPage(QString::fromUtf8(kFindCssScript).arg(scriptLiteral(c.text)), "selector " + c.text);
    case Op::WebType:
      return typeIntoPage(c.text);
    case Op::WebBack:
      browser_->historyBack();
      return pass();
    default:
      return finish(false, "not a web command: " + c.source);
  }
}

QWidget* ScriptRunner::pageInput() {
  // The engine renders into a child widget that takes the view's input: its focus proxy.
  auto* view = qobject_cast<QWebEngineView*>(browser_->widget());
  // Null means the page cannot take input now. A touch then tries again, while typing fails
  // straight away.
  if (!view || !browser_->shown() || !view->isVisible()) return nullptr;
  return view->focusProxy();
}

void ScriptRunner::touchPage(const QString& findScript, const std::string& what) {
  // Asked again until the page shows it (a page still laying out shows nothing yet).
  auto answer = std::make_shared<std::optional<QString>>();
  // Both values are shared with the script's callback, which may run after this wait has ended and
  // its condition is gone. `asking` keeps it to one open question, however often poll() comes by.
  auto asking = std::make_shared<bool>(false);
  waitUntil(
      [this, findScript, answer, asking] {
        if (!*answer) {
          if (!*asking) {
            *asking = true;
            browser_->runScript(findScript, [answer, asking](const QVariant& result) {
              *asking = false;
              *answer = result.toString();
            });
          }
          return false;
        }
        // "120.5,300" splits into two parts; the empty answer for "not found" gives one, so it is
        // dropped and the next poll asks again.
        const QStringList xy = (*answer)->split(',');
        QWidget* input = pageInput();
        if (xy.size() != 2 || !input) {
          answer->reset();
          return false;
        }
        // pageInput() returned a widget, so this cast is known to succeed.
        auto* view = qobject_cast<QWebEngineView*>(browser_->widget());
        // The page answers in CSS pixels, the widget expects its own: at zoom 0.5, 120.5,300
        // becomes 60.25,150.
        const QPointF at(xy[0].toDouble() * view->zoomFactor(), xy[1].toDouble() * view->zoomFactor());
        note("  touching the page at " + std::to_string(static_cast<int>(at.x())) + ", " +
             std::to_string(static_cast<int>(at.y())) + " (view pixels)");
        QMouseEvent press(QEvent::MouseButtonPress, at, input->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(input, &press);
        // The page's widget may be deleted before the release is due; the guarded pointer turns
        // null then. The release has its own timer and does not hold up the end of the command.
        QPointer<QWidget> target(input);
        QTimer::singleShot(kStepMs, [target, at] {
          if (!target) return;
          QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
          QCoreApplication::sendEvent(target, &release);
        });
        return true;
      },
      kPageScriptMs, "the page's " + what);
}

void ScriptRunner::typeIntoPage(const std::string& text) {
  QWidget* input = pageInput();
  if (!input) return finish(false, "the page is not on the screen");
  const QString typed = QString::fromStdString(text);
  for (const QChar ch : typed) {
    // Printable ASCII has the key code of its upper-case character; others go as text only.
    const int code = ch.unicode() >= 0x20 && ch.unicode() < 0x7f ? ch.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(input, &press);
    QCoreApplication::sendEvent(input, &release);
  }
  // Only the count is noted, to keep the typed text out of the transcript.
  note("  typed " + std::to_string(typed.size()) + " characters");
  pass();
}

void ScriptRunner::answerDialog(const std::string& buttonText) {
  const QString wanted = QString::fromStdString(buttonText);
  for (QPushButton* button : window_.view().findChildren<QPushButton*>()) {
    // The whole text must match, including any '&' that marks a shortcut letter; the first visible
    // match is used.
    if (!button->isVisible() || button->text() != wanted) continue;
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    // The click takes effect during this call and may close the dialog, so neither the button nor
    // the rest of the list is used afterwards.
    QCoreApplication::sendEvent(button, &release);
    return pass();
  }
  finish(false, "no dialog shows a button \"" + buttonText + "\"");
}

bool ScriptRunner::pageShows(const std::string& text) {
  // The page answers on a later turn; meanwhile the wait goes on with the text read last.
  if (!pageTextAsked_) {
    pageTextAsked_ = true;
    // The round is copied into the callback: an answer asked for in round 1 that arrives in round
    // 2 is dropped and cannot overwrite the newer wait's text or flag.
    browser_->runScript(kPageTextScript, [this, round = pageTextRound_](const QVariant& result) {
      if (round != pageTextRound_) return;
      // Lets the next poll ask again, so the wait follows a page whose text keeps changing.
      pageTextAsked_ = false;
      pageText_ = result.toString().toStdString();
    });
  }
  return pageText_.find(text) != std::string::npos;
}

}  // namespace desk
