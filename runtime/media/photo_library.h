#pragma once
// The device's photo library browser, by role: the platform's picker lets the user choose
// one picture; the chosen file is then read completely. Everything arrives on the event
// loop. Its permission is rt::media::Device::PhotoLibrary.

#include <functional>
#include <string>

#include "runtime/core/result.h"

namespace rt::media {

struct PickedPhoto {
  std::string name;   // the file's name, for debug output
  std::string bytes;  // the whole file
};

class PhotoLibrary {
 public:
  virtual ~PhotoLibrary() = default;
  // Opens the picker. `chosen` runs once with the picture, or with an error when the file
  // could not be read; a cancelled picker runs `cancelled` (may be empty) instead. A second
  // browse while the picker is open replaces the first one's handlers.
  virtual void browseForImage(std::function<void(Result<PickedPhoto>)> chosen, std::function<void()> cancelled) = 0;
};

}  // namespace rt::media
