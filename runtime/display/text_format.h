#pragma once
// How a stretch of text looks, and a stretch of text with its look (a run).

#include <string>
#include <vector>

#include "runtime/display/art.h"
#include "runtime/display/color.h"

namespace rt::display {

struct TextFormat {
  double size = 40;  // design units
  Color color;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  TextAlign align = TextAlign::Left;
  bool operator==(const TextFormat&) const = default;
};

struct TextRun {
  std::string text;  // UTF-8; "\n" breaks the line
  TextFormat format;
  std::string href;  // a link's address, empty when the run is no link
  bool operator==(const TextRun&) const = default;
};

using TextRuns = std::vector<TextRun>;

}  // namespace rt::display
