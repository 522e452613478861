#pragma once
// Where design files come from: the design folder on disk, or memory in tests.

#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::display {

class DesignSource {
 public:
  virtual ~DesignSource() = default;
  // The contents of a file of the design folder, by its plain name ("start_screen.json").
  virtual Result<std::string> read(std::string_view name) const = 0;
};

// A file name the design folder may hold: letters, digits, '_', '-' and '.', no path
// separators and no leading dot, so a design file cannot reach outside its folder.
bool isDesignFileName(std::string_view name);

class DesignDirectory final : public DesignSource {
 public:
  explicit DesignDirectory(std::string folder) : folder_(std::move(folder)) {}
  Result<std::string> read(std::string_view name) const override;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace rt::display
