#pragma once
// The desktop's push SDK: a local stand-in, since the desktop has no hosted push service.
// The device's push token is a random text made once per install and kept in the named
// local store "lumo.push"; every ids request is answered with one report, a short delay
// after it. It never receives notifications, so the notification handler is not kept;
// registering the device and the subscription have nothing to talk to.

#include <string>
#include <string_view>

#include "runtime/core/event_loop.h"
#include "runtime/push/push_sdk.h"
#include "runtime/store/store.h"

namespace desk {

class LocalPushSdk final : public rt::push::PushSdk {
 public:
  static constexpr std::string_view STORE_NAME = "lumo.push";
  static constexpr std::string_view TOKEN_KEY = "pushToken";
  static constexpr std::string_view USER_ID_KEY = "userId";
  static constexpr rt::TimeMs REPORT_DELAY_MS = 250;

  // `loop` must outlive this object; the store lives in `folder`.
  LocalPushSdk(rt::EventLoop& loop, rt::store::StoreFolder folder);
  ~LocalPushSdk() override;
  LocalPushSdk(const LocalPushSdk&) = delete;
  LocalPushSdk& operator=(const LocalPushSdk&) = delete;

  void setNotificationHandler(rt::push::NotificationHandler handler) override;
  void applySettings(const rt::push::PushSdkSettings& settings) override;
  void initialise(std::string_view appId, std::function<void(rt::Status)> done) override;
  void setForeground(bool inFront) override;
  void requestIds(rt::push::IdsHandler handler) override;
  void registerDevice() override;
  void setSubscription(bool on) override;

 private:
  // The install's ids, made and stored on first use.
  rt::push::PushIds installIds();

  rt::EventLoop& loop_;
  rt::store::StoreFolder folder_;
  rt::TaskId pendingReport_ = 0;
};

}  // namespace desk
