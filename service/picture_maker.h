#pragma once
// Draws the site's pictures at start-up (stamps and profile pictures), so the service
// ships no image files. Needs a QGuiApplication for fonts.

#include <vector>

#include "service/state/records.h"
#include "service/web/site.h"

namespace svc {

web::Pictures drawPictures(const std::vector<Performer>& performers);

}  // namespace svc
