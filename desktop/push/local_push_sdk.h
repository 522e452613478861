#pragma once
// The desktop's push SDK, talking to the stand-in service's push channel instead of a
// hosted push service. The device's push token is a random text made once per install
// and kept in the named local store "lumo.push"; every ids request is answered with one
// report, a short delay after it. Once initialised (and while the subscription is not
// turned off) it keeps the push channel open with that token; each notification is
// first handed to `present` (the desktop notification, outside the app) and then to the
// app's notification handler. Without a channel address it receives nothing.

#include <memory>
#include <string>
#include <string_view>

#include "desktop/push/push_channel.h"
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
  LocalPushSdk(rt::EventLoop& loop, rt::store::StoreFolder folder, PushChannelSettings channel = {},
               rt::push::NotificationHandler present = {});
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
  void openChannel();
  void notificationReceived(const rt::push::NotificationData& data);

  rt::EventLoop& loop_;
  rt::store::StoreFolder folder_;
  PushChannelSettings channelSettings_;
  rt::push::NotificationHandler present_;
  rt::push::NotificationHandler handler_;
  std::unique_ptr<PushChannel> channel_;
  bool initialised_ = false;
  bool subscribed_ = true;
  rt::TaskId pendingReport_ = 0;
};

}  // namespace desk
