/*
 * Sends each line to the one process-wide sink, or to stderr while that sink is empty.
 */
#include "runtime/core/debug_output.h"

#include <cstdio>
#include <utility>

namespace rt {
namespace {
DebugSink& currentSink() {
  static DebugSink sink;
  return sink;
}
}  // namespace

void debugOut(std::string_view line) {
  if (auto& sink = currentSink()) {
    sink(line);
    return;
  }
  // A string_view need not end in a null byte, so the precision carries the length.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

DebugSink setDebugSink(DebugSink sink) { return std::exchange(currentSink(), std::move(sink)); }

}  // namespace rt
