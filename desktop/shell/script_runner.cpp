#include "desktop/shell/script_runner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <map>
#include <memory>

#include "app/utils/password_redaction.h"
#include "desktop/shell/screen_search.h"

namespace desk {
namespace {

using Op = ScriptCommand::Op;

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
// How long a script run in the page may take to answer.
constexpr int kPageScriptMs = 10'000;

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> script, PhoneWindow& window, StartScreenDemo& demo,
                           WebViewLayer& webView, QtWebViewLayer* browser, QDir outDir, QFile& transcript)
    : script_(std::move(script)), window_(window), demo_(demo), webView_(webView), browser_(browser),
      outDir_(std::move(outDir)), transcript_(transcript) {
  if (browser_) browser_->onNavigation = [this](const QUrl& url) { return allowNavigation(url); };
}

void ScriptRunner::start(std::function<void(int)> done) {
  done_ = std::move(done);
  clock_.start();
  note("script of " + std::to_string(script_.size()) + " commands");
  QTimer::singleShot(kStepMs, [this] { next(); });
}

void ScriptRunner::note(const std::string& line) {
  if (!transcript_.isOpen()) return;
  const QString stamp = QStringLiteral("%1 ms  ").arg(clock_.isValid() ? clock_.elapsed() : 0, 7);
  transcript_.write((stamp + QString::fromStdString(line) + "\n").toUtf8());
  transcript_.flush();
}

void ScriptRunner::next() {
  if (finished_) return;
  if (index_ >= script_.size()) return finish(true);
  runCurrent();
}

void ScriptRunner::pass(int afterMs) {
  note("  ok");
  ++index_;
  QTimer::singleShot(afterMs, [this] { next(); });
}

void ScriptRunner::finish(bool ok, const std::string& why) {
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

void ScriptRunner::waitUntil(std::function<bool()> condition, int limitMs, std::string what) {
  waitCondition_ = std::move(condition);
  waitDeadline_ = clock_.elapsed() + limitMs;
  waitWhat_ = std::move(what);
  poll();
}

void ScriptRunner::poll() {
  if (finished_) return;
  window_.view().renderNow();
  // A condition may end the run itself, when what it waits for can no longer come.
  const bool met = waitCondition_();
  if (finished_) return;
  if (met) return pass();
  if (clock_.elapsed() >= waitDeadline_) return finish(false, waitWhat_ + " did not show within the time limit");
  QTimer::singleShot(kPollMs, [this] { poll(); });
}

void ScriptRunner::pointer(QEvent::Type type, QPointF stagePoint) {
  auto& view = window_.view();
  pointer_ = stagePoint;
  const QPointF local = view.toWidget(stagePoint);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, local, view.mapToGlobal(local), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &e);
}

void ScriptRunner::key(const std::string& name) {
  const Qt::Key k = keyTable().at(name);
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QCoreApplication::sendEvent(&window_.view(), &press);
}

void ScriptRunner::runCurrent() {
  const ScriptCommand& c = script_[index_];
  note("line " + std::to_string(c.line) + ": " + c.source);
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
    case Op::State: {
      StartScreenDemo::State state{};
      StartScreenDemo::parseState(c.word, state);
      demo_.show(state, c.text);
      return pass();
    }
    case Op::Tap: {
      QPointF at;
      if (!centreOf(c.word, at)) return;
      pointer(QEvent::MouseButtonPress, at);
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
      QPointF at(c.a, c.b);
      if (!c.hasPoint && !centreOf(c.word, at)) return;
      pointer(QEvent::MouseMove, at);
      return pass();
    }
    case Op::Release:
      pointer(QEvent::MouseButtonRelease, pointer_);
      return pass();
    case Op::Type: {
      QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(c.text));
      QCoreApplication::sendEvent(&window_.view(), &typed);
      return pass();
    }
    case Op::Key:
      key(c.word);
      return pass();
    case Op::WaitElement: {
      const std::string path = c.word;
      return waitUntil([this, path] { auto* e = element(path); return e && e->shown(); }, c.a, path);
    }
    case Op::WaitText: {
      const std::string text = c.text;
      return waitUntil([this, text] { return showsText(window_.view().stage().root(), text); }, c.a,
                       "text \"" + text + "\"");
    }
    case Op::Sleep:
      return pass(c.a);
    case Op::Screenshot:
    case Op::WindowShot: {
      const QString path = outDir_.filePath(QString::fromStdString(c.word));
      QDir().mkpath(QFileInfo(path).absolutePath());
      window_.view().renderNow();
      const bool saved = c.op == Op::Screenshot ? window_.saveScreenshot(path) : window_.view().grab().save(path, "PNG");
      if (!saved) return finish(false, "cannot write " + path.toStdString());
      const QImage written(path);
      note("  wrote " + path.toStdString() + " (" + std::to_string(written.width()) + " x " +
           std::to_string(written.height()) + ")");
      return pass();
    }
    case Op::Rotate:
      window_.rotate(c.word == "landscape" ? rt::display::Orientation::Landscape : rt::display::Orientation::Portrait);
      if (webFullScreen_) webView_.setViewport({{0, 0}, window_.view().stageSize()});
      return pass(kStepMs * 3);
    case Op::Resize:
      window_.setScreenSize({c.a, c.b});
      if (webFullScreen_) webView_.setViewport({{0, 0}, window_.view().stageSize()});
      return pass(kStepMs * 3);
    case Op::WebShow:
    case Op::WebHide:
    case Op::WebOpen:
    case Op::WebWaitLoad:
    case Op::WebWaitText:
    case Op::WebRun:
    case Op::WebBack:
    case Op::WebRefuse:
    case Op::WebWaitRefused:
      return runWeb(c);
    case Op::ExpectFrame: {
      auto* e = element(c.word);
      if (!e) return finish(false, "no element " + c.word);
      if (e->currentFrame() != c.a)
        return finish(false, c.word + " shows frame " + std::to_string(e->currentFrame()) + ", not " + std::to_string(c.a));
      return pass(0);
    }
    case Op::Log:
      note("  " + c.text);
      return pass(0);
  }
}

void ScriptRunner::runWeb(const ScriptCommand& c) {
  if (c.op == Op::WebShow) {
    webFullScreen_ = !c.hasPoint;
    webView_.setViewport(c.hasPoint ? QRect(c.a, c.b, c.c, c.d) : QRect({0, 0}, window_.view().stageSize()));
    webView_.setShown(true);
    return pass();
  }
  if (c.op == Op::WebHide) {
    webView_.setShown(false);
    return pass();
  }
  if (!browser_) return finish(false, "this run has no browser (--web-placeholder)");
  using Load = QtWebViewLayer::LoadState;
  switch (c.op) {
    case Op::WebOpen: {
      const QUrl url(QString::fromStdString(c.word), QUrl::StrictMode);
      if (!url.isValid() || url.isRelative()) return finish(false, "not an absolute address: " + c.word);
      browser_->load(url);
      return pass();
    }
    case Op::WebWaitLoad:
      return waitUntil(
          [this] {
            if (browser_->loadState() == Load::Failed)
              finish(false, "the page did not load: " + browser_->loadError().toStdString());
            return browser_->loadState() == Load::Loaded;
          },
          c.a, "the end of the page's load");
    case Op::WebWaitText: {
      // Answers to questions of an earlier wait may still come; they are not this wait's.
      ++pageTextRound_;
      pageTextAsked_ = false;
      pageText_.clear();
      const std::string text = c.text;
      return waitUntil([this, text] { return pageShows(text); }, c.a, "page text \"" + text + "\"");
    }
    case Op::WebRun: {
      auto answered = std::make_shared<bool>(false);
      browser_->runScript(QString::fromStdString(c.text), [this, answered](const QVariant& result) {
        *answered = true;
        note("  web: script answered " + app::stripPasswords(result.toString().toStdString()));
      });
      return waitUntil([answered] { return *answered; }, kPageScriptMs, "the page script's answer");
    }
    case Op::WebBack:
      browser_->historyBack();
      return pass();
    case Op::WebRefuse:
      refusing_.push_back(c.text);
      return pass(0);
    case Op::WebWaitRefused: {
      const std::string text = c.text;
      return waitUntil(
          [this, text] {
            for (const auto& address : refused_)
              if (address.find(text) != std::string::npos) return true;
            return false;
          },
          c.a, "a cancelled navigation to \"" + text + "\"");
    }
    default:
      return finish(false, "not a web command: " + c.source);
  }
}

bool ScriptRunner::pageShows(const std::string& text) {
  // The page answers on a later turn; meanwhile the wait goes on with the text read last.
  if (!pageTextAsked_) {
    pageTextAsked_ = true;
    browser_->runScript(kPageTextScript, [this, round = pageTextRound_](const QVariant& result) {
      if (round != pageTextRound_) return;
      pageTextAsked_ = false;
      pageText_ = result.toString().toStdString();
    });
  }
  return pageText_.find(text) != std::string::npos;
}

bool ScriptRunner::allowNavigation(const QUrl& url) {
  const std::string address = url.toString().toStdString();
  for (const auto& part : refusing_) {
    if (address.find(part) == std::string::npos) continue;
    note("  web: cancelled navigation to " + app::stripPasswords(address));
    refused_.push_back(address);
    return false;
  }
  note("  web: navigating to " + app::stripPasswords(address));
  return true;
}

}  // namespace desk
