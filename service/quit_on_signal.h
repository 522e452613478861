#pragma once
// Ctrl-C and SIGTERM end the Qt event loop from the loop itself (through a socket pair),
// so the program shuts down cleanly instead of dying inside a handler.

#include <functional>

namespace svc {

// Installs the handlers; `beforeQuit` runs on the loop, then the application quits.
// Returns false when the socket pair cannot be made.
bool quitOnSignal(std::function<void()> beforeQuit);

}  // namespace svc
