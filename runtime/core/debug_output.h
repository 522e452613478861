#pragma once
// The platform's debug output: a line sink that goes to stderr unless a test or the
// desktop shell installs its own. Never pass secrets here.

#include <functional>
#include <string_view>

namespace rt {

using DebugSink = std::function<void(std::string_view line)>;

void debugOut(std::string_view line);
// Installs `sink` (an empty one restores stderr) and returns the previous sink.
DebugSink setDebugSink(DebugSink sink);

}  // namespace rt
