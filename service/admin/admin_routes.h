#pragma once
// The administrator's endpoint on the HTTPS server: POST /admin/message, /admin/ban,
// /admin/end and /admin/chime with a form body, and /admin/attribution (the stored
// install-attribution reports as JSON lines), allowed only with
// "Authorization: Bearer <admin token>".

#include <functional>
#include <string>
#include <string_view>

#include "service/http/message.h"
#include "service/media/room_application.h"
#include "service/state/service_state.h"

namespace svc {

class AdminRoutes {
 public:
  using Log = std::function<void(std::string_view)>;
  static constexpr const char* kPaths[] = {"/admin/message", "/admin/ban", "/admin/end", "/admin/chime",
                                           "/admin/attribution"};

  AdminRoutes(RoomApplication& rooms, ServiceState& state, std::string token, Log log)
      : rooms_(rooms), state_(state), token_(std::move(token)), log_(std::move(log)) {}

  http::Response handle(const http::Request& request);

 private:
  RoomApplication& rooms_;
  ServiceState& state_;
  std::string token_;
  Log log_;
};

}  // namespace svc
