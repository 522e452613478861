#pragma once
// The hosted push service's SDK as the app uses it, by role: a callback for notifications,
// the start-up settings, initialisation with the app id, the foreground flag, asking for
// the device's ids (reported possibly several times), registering the device and its
// subscription. Everything is delivered on the event loop.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/result.h"

namespace rt::push {

// A notification's additional data, pair by pair in the order the SDK gives them.
using NotificationData = std::vector<std::pair<std::string, std::string>>;
using NotificationHandler = std::function<void(const NotificationData& data)>;

struct PushSdkSettings {
  bool autoRegister = false;  // register only when the app asks (after a login)
  bool inAppAlerts = false;   // the SDK's own alert while the app is in front
  bool logging = true;
};

// One ids report; `pushToken` is empty while the SDK has none yet (it reports again).
struct PushIds {
  std::string userId;
  std::string pushToken;
};
using IdsHandler = std::function<void(const PushIds& ids)>;

class PushSdk {
 public:
  virtual ~PushSdk() = default;

  virtual void setNotificationHandler(NotificationHandler handler) = 0;
  virtual void applySettings(const PushSdkSettings& settings) = 0;
  // `done` runs once with the outcome.
  virtual void initialise(std::string_view appId, std::function<void(Status)> done) = 0;
  virtual void setForeground(bool inFront) = 0;
  // Reports the ids until a report carries a push token; a later call replaces the
  // earlier handler, which then gets no more reports.
  virtual void requestIds(IdsHandler handler) = 0;
  virtual void registerDevice() = 0;
  virtual void setSubscription(bool on) = 0;
};

}  // namespace rt::push
