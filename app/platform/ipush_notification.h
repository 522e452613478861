#pragma once
// The push service as the application object uses it. A platform without one leaves the
// slot empty and the callers skip registration.

#include <string_view>

namespace app {

class IPushNotification {
 public:
  // Login kinds sent with a registration.
  static constexpr std::string_view KIND_MEMBER = "0";
  static constexpr std::string_view KIND_PERFORMER = "1";

  virtual ~IPushNotification() = default;

  // Registers the device's push token with the service for this login (`register` is a
  // C++ keyword, hence the longer name). `kind` is KIND_MEMBER or KIND_PERFORMER.
  virtual void registerAccount(std::string_view id, std::string_view password, std::string_view kind) = 0;
  // Passes the flag to the push service and returns it.
  virtual bool setForeground(bool inFront) = 0;
};

}  // namespace app
