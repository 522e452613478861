#pragma once
// Stamp pictures over the HTTP client, decoded by the platform's picture decoder. A
// picture larger than kMaxSide a side, an error status or bytes that are no picture fail.

#include <map>

#include "app/chat/stamp_picture_loader.h"
#include "runtime/display/image_decoder.h"
#include "runtime/net/http/http_client.h"

namespace app {

class HttpStampPictureLoader final : public StampPictureLoader {
 public:
  static constexpr int kMaxSide = 1024;

  HttpStampPictureLoader(rt::http::Client& http, rt::display::ImageDecoder& decoder) : http_(http), decoder_(decoder) {}
  ~HttpStampPictureLoader() override;

  Ticket load(const std::string& address, Done done) override;
  void cancel(Ticket ticket) override;

 private:
  rt::http::Client& http_;
  rt::display::ImageDecoder& decoder_;
  std::map<Ticket, rt::http::RequestId> open_;
  Ticket next_ = 1;
};

}  // namespace app
