#pragma once
// The drawn content of one frame of an element: flat shapes, static labels and images,
// in the element's own coordinates. Art is data; the platform's renderer draws it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/display/color.h"
#include "runtime/display/geometry.h"

namespace rt::display {

enum class TextAlign { Left, Center, Right };

struct ShapeStyle {
  std::optional<Color> fill;
  std::optional<Color> stroke;
  double strokeWidth = 0;
};

struct RectArt {
  Rect box;
  double radius = 0;  // rounded corners
  ShapeStyle style;
};

struct EllipseArt {
  Rect box;
  ShapeStyle style;
};

// A polygon (closed) or a polyline (open, drawn with the stroke only).
struct PathArt {
  std::vector<Point> points;
  bool closed = true;
  ShapeStyle style;
};

// Static text, centred vertically in its box and wrapped at its width.
struct LabelArt {
  Rect box;
  std::string text;  // UTF-8
  double size = 40;
  Color color;
  bool bold = false;
  TextAlign align = TextAlign::Center;
};

// A picture file of the design folder, drawn into the box.
struct ImageArt {
  Rect box;
  std::string source;  // path relative to the design folder
};

using ArtItem = std::variant<RectArt, EllipseArt, PathArt, LabelArt, ImageArt>;
using Art = std::vector<ArtItem>;

// What the item covers on screen, its stroke included.
Rect artBounds(const ArtItem& item);
Rect artBounds(const Art& art);
// Whether a point in the element's coordinates falls on the item's shape.
bool artContains(const ArtItem& item, Point p);
bool artContains(const Art& art, Point p);

}  // namespace rt::display
