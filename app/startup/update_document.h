#pragma once
// The update document (XML): the newest build versions, the URL-set versions, the URL
// set's address and its URL type. The root element's name is free; a missing or
// non-integer number reads as 0, a missing text as the empty text.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace app {

struct UpdateDocument {
  std::int64_t versionNumber = 0;     // newest Android build
  std::int64_t versionNumberiOS = 0;  // newest iOS build
  std::int64_t versionURLSet = 0;     // URL-set version for Android
  std::int64_t versionURLSetiOS = 0;  // URL-set version for iOS
  std::string urlSet;                 // address of the URL-set document
  std::string performerURLType;       // URL type key of the URL set

  // An error (naming the offset) only when the text is not well-formed XML.
  static rt::Result<UpdateDocument> parse(std::string_view text);

  // The Android build reads the unsuffixed numbers; every other platform the iOS ones.
  std::int64_t newestVersion(std::string_view os) const;
  std::int64_t urlSetVersion(std::string_view os) const;
};

}  // namespace app
