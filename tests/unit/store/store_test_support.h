/*
 * Collects debug lines in memory while a capture object lives, so that a test can search them
 * afterwards; the destructor puts back the sink that was active before.
 */
#pragma once
// A fresh data folder per test (tests/support) and a capture of the debug output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/debug_output.h"
#include "tests/support/temp_folder.h"

namespace store_test {

using testing_support::TempFolder;

class DebugCapture {
 public:
  DebugCapture() {
    previous_ = rt::setDebugSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~DebugCapture() { rt::setDebugSink(std::move(previous_)); }
  // The installed sink holds this object's address, so a copy would receive no lines of its own
  // and would restore the earlier sink a second time.
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  std::string all() const {
    std::string joined;
    for (const auto& line : lines_) joined += line + "\n";
    return joined;
  }

 private:
  rt::DebugSink previous_;
  std::vector<std::string> lines_;
};

}  // namespace store_test
