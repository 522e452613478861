#pragma once
// The app's logger. Every call writes its line to the debug output; lines at or above
// the filter level (by default errors only) are also collected and POSTed as text/plain
// in batches to the log service: <logHost>/inputs/<token>/tag/<application id + URI>/.
//
// A line is TAB + tag ("[ERROR]", "[WARN]", "[LOG]"), then TAB + each argument's text
// ("(null)" for an absent one), then LF. Passwords are stripped from every line before
// it goes anywhere (password_redaction.h).
//
// Batching: a batch is sent 3000 ms after its latest line; also at once when it reaches
// SEND_BYTES, and at the latest MAX_BATCH_AGE after its oldest line, so a steady stream
// cannot hold it back forever. One request is under way at a time; lines collected
// meanwhile wait for the next batch, which never grows past BUFFER_CAP (oldest lines
// dropped, with a line that counts them). Failed sends are not retried.
//
// All operations are class-level. configure() binds the logger to the app's loop and
// HTTP client; before that, and when the settings name no log host or token, lines
// only reach the debug output.

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/platform/deployment_settings.h"
#include "app/utils/log_argument.h"
#include "runtime/core/event_loop.h"
#include "runtime/net/http/http_client.h"

namespace app {

class ExternalLogger {
 public:
  static constexpr int LEVEL_ERROR = 0;
  static constexpr int LEVEL_WARN = 100;
  static constexpr int LEVEL_LOG = 200;
  static constexpr int DEFAULT_LOG_FILTER_LEVEL = LEVEL_ERROR;

  static constexpr rt::TimeMs STOCK_TIME = 3000;
  static constexpr rt::TimeMs MAX_BATCH_AGE = 30'000;
  static constexpr std::size_t SEND_BYTES = 64 * 1024;
  static constexpr std::size_t BUFFER_CAP = 256 * 1024;

  ExternalLogger() = delete;

  // Binds the logger; `loop` and `client` must stay alive until shutdown() or the next
  // configure(), which drops what the earlier binding had collected. The filter level,
  // URI and error handler are kept.
  static void configure(rt::EventLoop& loop, rt::http::Client& client, const DeploymentSettings& settings,
                        std::string applicationId);
  // Back to the initial state: unbound, default filter, no URI, empty batch, the request
  // under way cancelled, the uncaught-error handler unregistered.
  static void shutdown();

  template <class... Args>
  static void error(const Args&... args) {
    write(LEVEL_ERROR, {LogArgument(args)...});
  }
  template <class... Args>
  static void warn(const Args&... args) {
    write(LEVEL_WARN, {LogArgument(args)...});
  }
  template <class... Args>
  static void log(const Args&... args) {
    write(LEVEL_LOG, {LogArgument(args)...});
  }

  static void setLogFilterLevel(int level);
  // Suffix of the log tag; an absent value is ignored. Only lines collected before the
  // first one see no suffix: the address is fixed when the first line is collected.
  static void setApplicationURI(const std::optional<std::string>& uri);

  // Turns uncaught errors into error lines: installs a terminate handler (which can only
  // write to the debug output before the process ends) and enables handleUncaught().
  static void registerGlobalErrorHandler();
  // Called by event loop adapters with what a task threw. Writes the error lines and
  // returns true (the error is handled) once the handler is registered; false before.
  //   std::exception:    "Uncaught Error", then its type name, what() and "(null)" for
  //                      the stack trace C++ does not keep
  //   any other value:   "Thrown Object" and the thrown type's name
  static bool handleUncaught(std::exception_ptr thrown);

 private:
  static void write(int level, std::initializer_list<LogArgument> args);
};

}  // namespace app
