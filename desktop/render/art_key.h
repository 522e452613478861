#pragma once
// A key that is equal for two pieces of art exactly when they draw the same pixels, so that
// art repeated on many elements (a row of the same button) is rasterised once.

#include <string>

#include "runtime/display/art.h"

namespace desk {

std::string artKey(const rt::display::Art& art);

}  // namespace desk
