#pragma once
// IPushNotification over a push SDK: at construction it installs the notification
// callback, applies the settings (no automatic registration, no in-app alerts, SDK
// logging on), initialises the SDK with the settings' pushAppId and marks the app as in
// front. registerAccount asks the SDK for the ids and sends one form POST to
// <webHost>/account/push_regist (id, pass, sex, terminal, regId) per report that carries a
// push token; a report without one sends nothing, since the SDK reports again once it has
// a token. Notifications go to the owner's deep-link handler as category "PUSH".
//
// Answers and failures of the registration go to the debug output only; the password
// never does.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "app/platform/ipush_notification.h"
#include "runtime/net/http/http_client.h"
#include "runtime/push/push_sdk.h"

namespace app {

class SdkPushNotification final : public IPushNotification {
 public:
  static constexpr std::string_view URL_BACKEND = "/account/push_regist";
  static constexpr std::string_view TERMINAL = "0";
  static constexpr std::string_view DEEP_LINK_CATEGORY = "PUSH";

  using DeepLinkHandler = std::function<void(std::string_view category, const rt::push::NotificationData& data)>;

  // `sdk` and `client` must outlive this object.
  SdkPushNotification(rt::push::PushSdk& sdk, rt::http::Client& client, const DeploymentSettings& settings,
                      DeepLinkHandler receiveDeepLink);
  ~SdkPushNotification() override;
  SdkPushNotification(const SdkPushNotification&) = delete;
  SdkPushNotification& operator=(const SdkPushNotification&) = delete;

  void registerAccount(std::string_view id, std::string_view password, std::string_view kind) override;
  bool setForeground(bool inFront) override;

 private:
  void sendRegistration(const std::string& id, const std::string& password, const std::string& kind,
                        const std::string& pushToken);

  rt::push::PushSdk& sdk_;
  rt::http::Client& client_;
  std::string registrationUrl_;
  DeepLinkHandler receiveDeepLink_;
  std::set<rt::http::RequestId> open_;  // cancelled at destruction
  // SDK callbacks that arrive after destruction find this expired.
  std::shared_ptr<SdkPushNotification*> self_;
};

}  // namespace app
