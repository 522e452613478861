#pragma once
// Failures that nobody handles (a start-up document that cannot be loaded or read) go to
// the remote log's uncaught-error handler, as a thrown error would; nothing is thrown.
// Before the handler is registered they reach the debug output only.

#include "runtime/core/result.h"

namespace app {

// The log lines name the error's type as app::UnhandledLoadError.
void reportToGlobalErrorHandler(const rt::Error& error);

}  // namespace app
