/*
 * Connects the app's login to a push SDK and the web host. The constructor wires and starts the
 * SDK; registerAccount then waits for the SDK to report its ids, and a report with a token leads
 * to sendRegistration, which posts the login and token. SDK callbacks reach the object through a
 * weak pointer, whereas HTTP completions use it directly and depend on the destructor's
 * cancelling.
 */
#include "app/platform/sdk_push_notification.h"

#include <algorithm>

#include "runtime/core/debug_output.h"
#include "runtime/text/form_coding.h"

namespace app {
namespace {

constexpr std::size_t kMaxAnswerShown = 200;

// The first line of the service's answer, shortened: its text cannot add debug lines.
std::string answerForDebug(const std::string& body) {
  // Without a line break find_first_of gives npos, so the limit decides: a 500-byte single line is
  // cut to 200 bytes, while "ok\r\nmore" gives "ok".
  return body.substr(0, std::min(body.find_first_of("\r\n"), kMaxAnswerShown));
}

}  // namespace

SdkPushNotification::SdkPushNotification(rt::push::PushSdk& sdk, rt::http::Client& client,
                                         const DeploymentSettings& settings, DeepLinkHandler receiveDeepLink)
    : sdk_(sdk),
      client_(client),
      registrationUrl_(addressOn(settings.webHost, URL_BACKEND)),
      receiveDeepLink_(std::move(receiveDeepLink)),
      self_(std::make_shared<SdkPushNotification*>(this)) {
  // The handler holds a weak pointer, so it does not keep the object's pointer cell alive and
  // turns into a no-op once self_ is gone. It is installed before initialise so that it is already
  // in place while the SDK starts.
  std::weak_ptr<SdkPushNotification*> weak = self_;
  sdk_.setNotificationHandler([weak](const rt::push::NotificationData& data) {
    const auto self = weak.lock();
    if (!self) return;
    for (const auto& [key, value] : data) rt::debugOut("push notification data: " + key + " = " + value);
    if ((*self)->receiveDeepLink_) (*self)->receiveDeepLink_(DEEP_LINK_CATEGORY, data);
  });
  sdk_.applySettings(rt::push::PushSdkSettings{.autoRegister = false, .inAppAlerts = false, .logging = true});
  sdk_.initialise(settings.pushAppId, [](rt::Status status) {
    rt::debugOut(status ? "push service initialised" : "push service not initialised: " + status.error().describe());
  });
  sdk_.setForeground(true);
}

SdkPushNotification::~SdkPushNotification() {
  // The completion handlers capture this, so requests still open must not complete after the
  // object is gone.
  for (const auto id : open_) client_.cancel(id);
}

void SdkPushNotification::registerAccount(std::string_view id, std::string_view password, std::string_view kind) {
  std::weak_ptr<SdkPushNotification*> weak = self_;
  // The texts are copied because the ids may be reported after the caller's views have expired.
  // The handler is set before registerDevice so that the report it leads to finds it.
  sdk_.requestIds([weak, id = std::string(id), password = std::string(password),
                   kind = std::string(kind)](const rt::push::PushIds& ids) {
    const auto self = weak.lock();
    if (!self) return;
    if (ids.pushToken.empty()) {
      rt::debugOut("push ids reported without a push token yet; waiting for the next report");
      return;
    }
    (*self)->sendRegistration(id, password, kind, ids.pushToken);
  });
  sdk_.registerDevice();
  sdk_.setSubscription(true);
}

bool SdkPushNotification::setForeground(bool inFront) {
  sdk_.setForeground(inFront);
  return inFront;
}

void SdkPushNotification::sendRegistration(const std::string& id, const std::string& password,
                                           const std::string& kind, const std::string& pushToken) {
  auto body = rt::text::encodeForm(
      {{"id", id}, {"pass", password}, {"sex", kind}, {"terminal", std::string(TERMINAL)}, {"regId", pushToken}});
  auto request = rt::http::post(registrationUrl_, "application/x-www-form-urlencoded", std::move(body));
  // The completion handler needs the request's id, which exists only once send has returned; the
  // shared cell is captured first and filled afterwards.
  const auto requestId = std::make_shared<rt::http::RequestId>(0);
  *requestId = client_.send(std::move(request), [this, requestId](rt::Result<rt::http::Response> result) {
    open_.erase(*requestId);
    if (!result) {
      rt::debugOut("push registration failed: " + result.error().describe());
      return;
    }
    rt::debugOut("push registration answered " + std::to_string(result->status) + ": " + answerForDebug(result->body));
  });
  open_.insert(*requestId);
}

}  // namespace app
