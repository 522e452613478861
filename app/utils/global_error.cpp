/*
 * Wraps the described error in an exception pointer without throwing it, and prints to the debug
 * output only when the external logger does not take it.
 */
#include "app/utils/global_error.h"

#include <exception>
#include <stdexcept>

#include "app/utils/external_logger.h"
#include "runtime/core/debug_output.h"

namespace app {

struct UnhandledLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void reportToGlobalErrorHandler(const rt::Error& error) {
  const std::string text = error.describe();
  if (!ExternalLogger::handleUncaught(std::make_exception_ptr(UnhandledLoadError(text))))
    rt::debugOut("[ERROR]\tUnhandled error\t" + text);
}

}  // namespace app
