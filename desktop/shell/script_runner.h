#pragma once
// Runs a script against the running app, one command after another on Qt's loop, and
// writes a transcript: each command with the time it ran and how it went, and the app's
// debug output. The first failing command ends the run.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointF>
#include <functional>
#include <vector>

#include "desktop/shell/phone_window.h"
#include "desktop/shell/script.h"
#include "desktop/shell/start_screen_demo.h"
#include "desktop/shell/web_view_layer.h"
#include "desktop/web/qt_web_view_layer.h"

namespace desk {

class ScriptRunner {
 public:
  // Time the app gets between two commands, and between the press and release of a tap.
  static constexpr int kStepMs = 40;
  static constexpr int kPollMs = 20;

  // `browser` is the web view when it is a browser (null for the placeholder).
  ScriptRunner(std::vector<ScriptCommand> script, PhoneWindow& window, StartScreenDemo& demo, WebViewLayer& webView,
               QtWebViewLayer* browser, QDir outDir, QFile& transcript);

  // Starts on the next loop turn; `done` gets 0 when every command passed, else 1.
  void start(std::function<void(int)> done);
  void note(const std::string& line);

 private:
  void next();
  void runCurrent();
  void finish(bool ok, const std::string& why = {});
  void pass(int afterMs = kStepMs);
  void waitUntil(std::function<bool()> condition, int limitMs, std::string what);
  void poll();
  void pointer(QEvent::Type type, QPointF stagePoint);
  void key(const std::string& name);
  rt::display::Element* element(const std::string& path);
  void runWeb(const ScriptCommand& c);
  bool allowNavigation(const QUrl& url);
  bool pageShows(const std::string& text);

  std::vector<ScriptCommand> script_;
  std::size_t index_ = 0;
  PhoneWindow& window_;
  StartScreenDemo& demo_;
  WebViewLayer& webView_;
  QtWebViewLayer* browser_;
  bool webFullScreen_ = false;  // shown by `web show` without a rectangle: follows the screen's size
  std::vector<std::string> refusing_;  // address parts whose navigations are cancelled
  std::vector<std::string> refused_;   // addresses cancelled so far
  std::string pageText_;               // the page's text as last read
  bool pageTextAsked_ = false;
  int pageTextRound_ = 0;              // one per wait for page text
  QDir outDir_;
  QFile& transcript_;
  QElapsedTimer clock_;
  QPointF pointer_;
  std::function<void(int)> done_;
  std::function<bool()> waitCondition_;
  qint64 waitDeadline_ = 0;
  std::string waitWhat_;
  bool finished_ = false;
};

}  // namespace desk
