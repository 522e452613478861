#pragma once
// Where the chat log's stamp pictures come from: the caller fetches and decodes them (on
// the desktop over HTTP with the platform's picture decoder, http_stamp_picture_loader.h).

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/core/result.h"
#include "runtime/display/image.h"

namespace app {

class StampPictureLoader {
 public:
  using Ticket = std::uint64_t;
  using Done = std::function<void(rt::Result<rt::display::Image>)>;
  virtual ~StampPictureLoader() = default;
  // Starts loading; `done` runs once on the loop, unless the load is cancelled first.
  virtual Ticket load(const std::string& address, Done done) = 0;
  virtual void cancel(Ticket ticket) = 0;
};

}  // namespace app
