#pragma once
// Builds display elements from design files (the format is in docs/design-format.md)
// and checks, at load, that every element the code needs is there, so a missing or
// misspelt name is reported by name instead of code working on nothing.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/display/color.h"
#include "runtime/display/design_source.h"
#include "runtime/display/element.h"

namespace rt::display {

// An element the code works on: its path below the loaded root ("menu_mc.update_bt"),
// the kind it must be, and the fewest frames it must have.
struct Requirement {
  std::string path;
  ElementKind kind = ElementKind::Clip;
  int frames = 1;
};

// Every requirement not met, in one error: "main_mc.menu_mc.updat_bt is missing (did you
// mean update_bt?); main_mc.title_mc.message_txt is a clip, not a text field".
Status checkRequirements(const Element& root, std::span<const Requirement> needs);

class DesignLoader {
 public:
  // The shared colour names live in this file of the design folder.
  static constexpr std::string_view kPaletteFile = "palette.json";
  // Deeper element nesting (or include chains) than this is refused.
  static constexpr int kMaxDepth = 32;

  explicit DesignLoader(const DesignSource& source) : source_(source) {}

  // The tree of one design file, its includes resolved, with `needs` checked.
  Result<Element::Ptr> load(std::string_view file, std::span<const Requirement> needs = {});

 private:
  Status loadPalette();

  const DesignSource& source_;
  std::optional<std::map<std::string, Color, std::less<>>> palette_;
};

}  // namespace rt::display
