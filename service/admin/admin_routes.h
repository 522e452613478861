#pragma once
// The administrator's endpoint on the HTTPS server: POST /admin/message, /admin/ban,
// /admin/end, /admin/chime and /admin/push with a form body, /admin/attribution (the
// stored install-attribution reports as JSON lines), /admin/reports (the members' reports
// from the rooms), /admin/diamonds (every credited diamond), /admin/fault (stage and kind of an
// injected fault; "midstay" acts at once), /admin/fault/clear, /admin/stamp-card (a
// performer's stamps and interval, by code or login) and /admin/stamp-bonuses (the granted
// stamp-card bonuses as JSON lines), allowed only with "Authorization: Bearer <admin token>".

#include <functional>
#include <string>
#include <string_view>

#include "service/faults/fault_plan.h"
#include "service/http/form.h"
#include "service/http/message.h"
#include "service/media/room_application.h"
#include "service/push/push_hub.h"
#include "service/state/service_state.h"

namespace svc {

class AdminRoutes {
 public:
  using Log = std::function<void(std::string_view)>;
  using Clock = std::function<std::int64_t()>;  // Unix seconds
  static constexpr const char* kPaths[] = {"/admin/message", "/admin/ban",         "/admin/end",   "/admin/chime",
                                           "/admin/push",    "/admin/attribution", "/admin/reports", "/admin/diamonds",
                                           "/admin/fault",   "/admin/fault/clear", "/admin/stamp-card", "/admin/stamp-bonuses"};
  // A pushed notification's text and category.
  static constexpr std::size_t kMaxPushTextBytes = 1000;
  static constexpr std::size_t kMaxPushCategoryBytes = 32;

  AdminRoutes(RoomApplication& rooms, ServiceState& state, PushHub& push, FaultPlan& faults, std::string token,
              Clock clock, Log log)
      : rooms_(rooms),
        state_(state),
        push_(push),
        faults_(faults),
        token_(std::move(token)),
        clock_(std::move(clock)),
        log_(std::move(log)) {}

  http::Response handle(const http::Request& request);

 private:
  http::Response pushNotification(const http::FormFields& form);
  http::Response fault(const http::FormFields& form);
  http::Response stampCard(const http::FormFields& form);
  http::Response stampBonuses();

  RoomApplication& rooms_;
  ServiceState& state_;
  PushHub& push_;
  FaultPlan& faults_;
  std::string token_;
  Clock clock_;
  Log log_;
};

}  // namespace svc
