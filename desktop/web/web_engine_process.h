#pragma once
// What the process must settle before the browser engine starts.

namespace desk {

// As root the engine's sandbox cannot start and the engine refuses to run; there (and only
// there) it is turned off, unless the environment already decides. Call before the
// application object is made.
void prepareWebEngineProcess();

}  // namespace desk
