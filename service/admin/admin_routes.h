#pragma once
// The administrator's endpoint on the HTTPS server: POST /admin/message, /admin/ban and
// /admin/end with a form body, allowed only with "Authorization: Bearer <admin token>".

#include <functional>
#include <string>
#include <string_view>

#include "service/http/message.h"
#include "service/media/room_application.h"

namespace svc {

class AdminRoutes {
 public:
  using Log = std::function<void(std::string_view)>;
  static constexpr const char* kPaths[] = {"/admin/message", "/admin/ban", "/admin/end"};

  AdminRoutes(RoomApplication& rooms, std::string token, Log log)
      : rooms_(rooms), token_(std::move(token)), log_(std::move(log)) {}

  http::Response handle(const http::Request& request);

 private:
  RoomApplication& rooms_;
  std::string token_;
  Log log_;
};

}  // namespace svc
