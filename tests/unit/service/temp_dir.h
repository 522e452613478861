/*
 * Makes a uniquely named directory under the system's temporary path on construction and deletes
 * it with its contents on destruction.
 */
#pragma once
// A fresh directory for one test, removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace service_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-service-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place; on failure path_ stays empty and the destructor
    // removes nothing.
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace service_test
