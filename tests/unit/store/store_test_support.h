#pragma once
// A fresh data folder per test and a capture of the debug output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/debug_output.h"

namespace store_test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Names of the files directly in the folder, sorted.
  std::vector<std::string> fileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

class DebugCapture {
 public:
  DebugCapture() {
    previous_ = rt::setDebugSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~DebugCapture() { rt::setDebugSink(std::move(previous_)); }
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
