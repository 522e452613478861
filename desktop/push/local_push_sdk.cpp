/*
 * Stands in for a push service on one machine: it makes and keeps the install's ids, reports them
 * after a delay and holds a push channel open. The channel exists only while three things agree:
 * initialised, subscribed and an address set. Both initialise() and setSubscription() therefore
 * end in openChannel(), which checks them all, and may come in either order. Incoming
 * notifications pass through one method to the two handlers.
 */
#include "desktop/push/local_push_sdk.h"

#include <QRandomGenerator>

#include "runtime/core/debug_output.h"

namespace desk {
namespace {

// 32 random bytes as 64 lowercase hexadecimal digits.
std::string randomHex() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 8; ++i) {
    // Each 32-bit word gives eight digits, lowest four bits first: 0x1234abcd is written
    // "dcba4321". Eight words make the 64 digits.
    std::uint32_t word = QRandomGenerator::system()->generate();
    for (int nibble = 0; nibble < 8; ++nibble, word >>= 4) text += kDigits[word & 0xF];
  }
  return text;
}

}  // namespace

LocalPushSdk::LocalPushSdk(rt::EventLoop& loop, rt::store::StoreFolder folder, PushChannelSettings channel,
                           rt::push::NotificationHandler present)
    : loop_(loop),
      folder_(std::move(folder)),
      channelSettings_(std::move(channel)),
      present_(std::move(present)) {}

LocalPushSdk::~LocalPushSdk() {
  // The delayed report captures this object, so it must not outlive it.
  if (pendingReport_ != 0) loop_.cancel(pendingReport_);
}

void LocalPushSdk::setNotificationHandler(rt::push::NotificationHandler handler) { handler_ = std::move(handler); }

void LocalPushSdk::applySettings(const rt::push::PushSdkSettings& settings) {
  rt::debugOut(std::string("local push: settings applied (automatic registration ") +
               (settings.autoRegister ? "on" : "off") + ", in-app alerts " + (settings.inAppAlerts ? "on" : "off") +
               ")");
}

void LocalPushSdk::initialise(std::string_view, std::function<void(rt::Status)> done) {
  // No hosted service to identify the app to: the channel is the stand-in service's.
  initialised_ = true;
  openChannel();
  // Success is posted whether or not a channel was opened, and `done` does not run inside this
  // call.
  if (done) loop_.post([done = std::move(done)] { done(rt::Status()); });
}

void LocalPushSdk::setForeground(bool) {}

void LocalPushSdk::requestIds(rt::push::IdsHandler handler) {
  // A new request replaces one still waiting, whose handler is then not called.
  if (pendingReport_ != 0) loop_.cancel(pendingReport_);
  pendingReport_ = loop_.callAfter(REPORT_DELAY_MS, [this, handler = std::move(handler)] {
    // Cleared before the handler runs, so a new request from inside it does not cancel a task that
    // has already fired.
    pendingReport_ = 0;
    if (handler) handler(installIds());
  });
}

void LocalPushSdk::registerDevice() {}

void LocalPushSdk::setSubscription(bool on) {
  subscribed_ = on;
  if (on) {
    openChannel();
  } else {
    // Destroying the channel ends it; a later subscription builds a new one with the stored token.
    channel_.reset();
  }
}

void LocalPushSdk::openChannel() {
  // An existing channel is kept, so repeated calls are harmless.
  if (!initialised_ || !subscribed_ || channel_ || channelSettings_.url.empty()) return;
  channel_ = std::make_unique<PushChannel>(loop_, channelSettings_, installIds().pushToken,
                                           [this](const rt::push::NotificationData& data) { notificationReceived(data); });
  channel_->start();
}

void LocalPushSdk::notificationReceived(const rt::push::NotificationData& data) {
  // Logs only the number of pairs, which keeps the message's content out of the output.
  rt::debugOut("local push: notification received with " + std::to_string(data.size()) + " data pair(s)");
  if (present_) present_(data);
  if (handler_) handler_(data);
}

rt::push::PushIds LocalPushSdk::installIds() {
  auto store = folder_.open(STORE_NAME);
  if (!store) {
    rt::debugOut("local push: store unavailable, using a token for this run: " + store.error().describe());
    // Static, so each call without a store gives the same pair and the token reported matches the
    // one the channel uses.
    static const rt::push::PushIds forThisRun{randomHex(), randomHex()};
    return forThisRun;
  }
  rt::push::PushIds ids{store->text(USER_ID_KEY).value_or(""), store->text(TOKEN_KEY).value_or("")};
  // If either id is missing both are made anew, so the two stored values belong together.
  if (ids.pushToken.empty() || ids.userId.empty()) {
    ids = {randomHex(), randomHex()};
    store->setText(std::string(USER_ID_KEY), ids.userId);
    store->setText(std::string(TOKEN_KEY), ids.pushToken);
    // A failed flush is only logged: the new ids are still returned and serve this run.
    if (auto flushed = store->flush(); !flushed)
      rt::debugOut("local push: token not kept: " + flushed.error().describe());
  }
  return ids;
}

}  // namespace desk
