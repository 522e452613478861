#include "desktop/web/web_engine_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The engine's own code frees some objects through a base type of another size and leaves
// some of its objects to the end of the process (as does fontconfig's cache, which the
// engine's text layout fills); that is their affair, not a fault of ours, and would fail
// every sanitized run that starts a browser.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n"; }
#endif

namespace desk {

void prepareWebEngineProcess() {
  constexpr const char* kNoSandbox = "QTWEBENGINE_DISABLE_SANDBOX";
  if (geteuid() == 0 && !qEnvironmentVariableIsSet(kNoSandbox)) qputenv(kNoSandbox, QByteArrayLiteral("1"));
  // The engine draws through shared OpenGL contexts, which must be asked for before the
  // application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace desk
