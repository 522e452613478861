#include "app/utils/external_logger.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include "app/utils/log_buffer.h"
#include "app/utils/password_redaction.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/timer.h"

namespace app {
namespace {

struct LoggerState {
  rt::EventLoop* loop = nullptr;
  rt::http::Client* client = nullptr;
  std::string logHost;
  std::string customerToken;
  std::string applicationId;
  std::string applicationUri;
  int filterLevel = ExternalLogger::DEFAULT_LOG_FILTER_LEVEL;
  bool handlerRegistered = false;
  std::terminate_handler previousTerminate = nullptr;

  std::optional<std::string> address;  // fixed when the first line is collected
  std::unique_ptr<rt::Timer> timer;
  LogBuffer buffer{ExternalLogger::BUFFER_CAP};
  // The request under way: its serial number (0: none) and the client's id for it.
  std::uint64_t inFlight = 0;
  rt::http::RequestId inFlightId = 0;
  bool dueWhileInFlight = false;

  bool remoteEnabled() const { return loop && client && !logHost.empty() && !customerToken.empty(); }
};

LoggerState& state() {
  static LoggerState instance;
  return instance;
}

// Never reset, so a completion from before a shutdown() cannot pass for a later request.
std::uint64_t lastSendSerial = 0;

std::string_view tagOf(int level) {
  if (level <= ExternalLogger::LEVEL_ERROR) return "[ERROR]";
  if (level <= ExternalLogger::LEVEL_WARN) return "[WARN]";
  return "[LOG]";
}

// A line break or TAB inside an argument is written as "\n", "\r" or "\t", so no argument
// (a page address, a server's text) can end its line early or pass for a line of its own.
void appendEscaped(std::string& line, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default: line += c;
    }
  }
}

std::string formatLine(int level, std::initializer_list<LogArgument> args) {
  std::string line = "\t";
  line += tagOf(level);
  for (const auto& arg : args) {
    line += '\t';
    appendEscaped(line, arg.text());
  }
  line += '\n';
  return line;
}

// The line as the debug output shows it: without the leading TAB and the final LF.
void writeDebug(const std::string& line) { rt::debugOut(std::string_view(line).substr(1, line.size() - 2)); }

std::string logAddress(const LoggerState& s) {
  std::string host = s.logHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/inputs/" + s.customerToken + "/tag/" + s.applicationId + s.applicationUri + "/";
}

void sendBatch();

void onSent(std::uint64_t serial) {
  LoggerState& s = state();
  if (serial != s.inFlight) return;
  s.inFlight = 0;
  s.inFlightId = 0;
  if (std::exchange(s.dueWhileInFlight, false)) sendBatch();
}

void sendBatch() {
  LoggerState& s = state();
  s.timer->stop();
  if (s.buffer.empty()) return;
  if (s.inFlight != 0) {
    s.dueWhileInFlight = true;
    return;
  }
  auto request = rt::http::post(*s.address, "text/plain", s.buffer.take());
  const std::uint64_t serial = ++lastSendSerial;
  s.inFlight = serial;
  // The answer is not read; a failure loses the batch.
  const auto id = s.client->send(std::move(request), [serial](rt::Result<rt::http::Response>) { onSent(serial); });
  if (s.inFlight == serial) s.inFlightId = id;  // unless it completed at once
}

void collect(std::string line) {
  LoggerState& s = state();
  if (!s.address) s.address = logAddress(s);
  if (!s.timer) {
    s.timer = std::make_unique<rt::Timer>(*s.loop, ExternalLogger::STOCK_TIME, 1);
    s.timer->onTick = [] { sendBatch(); };
  }
  const rt::TimeMs now = s.loop->now();
  s.buffer.append(std::move(line), now);
  if (s.buffer.bytes() >= ExternalLogger::SEND_BYTES) {
    sendBatch();
    return;
  }
  // 3000 ms after this line, but never later than the oldest line's age limit.
  const rt::TimeMs untilAgeLimit = s.buffer.oldestAt() + ExternalLogger::MAX_BATCH_AGE - now;
  s.timer->reset();
  s.timer->setDelay(std::max<rt::TimeMs>(0, std::min(ExternalLogger::STOCK_TIME, untilAgeLimit)));
  s.timer->start();
}

std::string demangled(const std::type_info& type) {
  if (type == typeid(std::string)) return "std::string";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The error lines of an uncaught value, handed to `emit` one line's arguments at a time.
template <class Emit>
void describeUncaught(std::exception_ptr thrown, Emit emit) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    emit({LogArgument("Uncaught Error")});
    emit({LogArgument(demangled(typeid(error))), LogArgument(error.what()), LogArgument(std::nullopt)});
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    emit({LogArgument("Thrown Object"), LogArgument(type ? demangled(*type) : std::string("unknown"))});
  }
}

// After terminate nothing can be sent; the lines reach the debug output, then the
// process ends as it must.
[[noreturn]] void onTerminate() {
  if (auto thrown = std::current_exception())
    describeUncaught(thrown, [](std::initializer_list<LogArgument> args) {
      writeDebug(stripPasswords(formatLine(ExternalLogger::LEVEL_ERROR, args)));
    });
  else
    rt::debugOut("[ERROR]\tterminate called without an exception");
  std::abort();
}

// Forgets the loop, the client and everything bound to them: batch, timer, address and
// the request under way.
void unbind(LoggerState& s) {
  if (s.inFlight != 0 && s.client) s.client->cancel(s.inFlightId);
  s.inFlight = 0;
  s.inFlightId = 0;
  s.dueWhileInFlight = false;
  s.timer.reset();
  s.buffer = LogBuffer(ExternalLogger::BUFFER_CAP);
  s.address.reset();
  s.loop = nullptr;
  s.client = nullptr;
}

}  // namespace

void ExternalLogger::configure(rt::EventLoop& loop, rt::http::Client& client, const DeploymentSettings& settings,
                               std::string applicationId) {
  LoggerState& s = state();
  unbind(s);
  s.loop = &loop;
  s.client = &client;
  s.logHost = settings.logHost;
  s.customerToken = settings.logCustomerToken;
  s.applicationId = std::move(applicationId);
}

void ExternalLogger::shutdown() {
  LoggerState& s = state();
  unbind(s);
  if (s.handlerRegistered) std::set_terminate(s.previousTerminate);
  s = LoggerState();
}

void ExternalLogger::setLogFilterLevel(int level) { state().filterLevel = level; }

void ExternalLogger::setApplicationURI(const std::optional<std::string>& uri) {
  if (uri) state().applicationUri = *uri;
}

void ExternalLogger::registerGlobalErrorHandler() {
  LoggerState& s = state();
  if (s.handlerRegistered) return;
  s.handlerRegistered = true;
  s.previousTerminate = std::set_terminate(&onTerminate);
}

bool ExternalLogger::handleUncaught(std::exception_ptr thrown) {
  if (!state().handlerRegistered || !thrown) return false;
  describeUncaught(thrown, [](std::initializer_list<LogArgument> args) { write(LEVEL_ERROR, args); });
  return true;
}

void ExternalLogger::write(int level, std::initializer_list<LogArgument> args) {
  std::string line = stripPasswords(formatLine(level, args));
  writeDebug(line);
  LoggerState& s = state();
  if (level <= s.filterLevel && s.remoteEnabled()) collect(std::move(line));
}

}  // namespace app
