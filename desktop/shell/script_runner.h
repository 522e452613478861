#pragma once
// Runs a script against the running app, one command after another on Qt's loop, and
// writes a transcript: each command with the time it ran and how it went, and the app's
// debug output. The first failing command ends the run. Every command is a user's input
// (pointer, keys, the phone's turn) or a wait for what the user would see; the pages are
// touched with real pointer and key events at the place a read-only page script finds.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointF>
#include <functional>
#include <vector>

#include "desktop/shell/phone_window.h"
#include "desktop/shell/script.h"
#include "desktop/shell/web_view_layer.h"
#include "desktop/web/qt_web_view_layer.h"

namespace desk {

class ScriptRunner {
 public:
  // Time the app gets between two commands, and between the press and release of a tap.
  static constexpr int kStepMs = 40;
  static constexpr int kPollMs = 20;

  // `pages` is the app's web view when it is a browser (null without one).
  ScriptRunner(std::vector<ScriptCommand> script, PhoneWindow& window, QtWebViewLayer* pages, QDir outDir,
               QFile& transcript);

  // Chooses a file in the photo picker the app opened; false when none is open. Unset:
  // no picker is ever open.
  std::function<bool(const std::string& file)> pickFile;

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
  bool pageShows(const std::string& text);
  // The native dialogs laid over the screen: a text on one of them, the loading indicator.
  static constexpr const char* kBusyIndicator = "busy";
  bool dialogShows(const std::string& text) const;
  bool busyShown() const;
  void touchPage(const QString& findScript, const std::string& what);
  void typeIntoPage(const std::string& text);
  void answerDialog(const std::string& buttonText);
  QWidget* pageInput();

  std::vector<ScriptCommand> script_;
  std::size_t index_ = 0;
  PhoneWindow& window_;
  QtWebViewLayer* browser_;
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
