/*
 * Queues notifications per push token in the state and hands them to open channels through
 * deliver(). Two events lead there: a hello, which binds a token to a channel, and pushToMember(),
 * which queues for the member's tokens first. Both change stored data or the channel before
 * delivery reads what is pending, so present and returning devices take one route.
 */
#include "service/push/push_hub.h"

#include <vector>

#include "runtime/push/push_messages.h"

namespace svc {

PushHub::ChannelId PushHub::open(Send send) {
  const ChannelId id = nextId_++;
  channels_[id] = Channel{std::move(send), {}};
  return id;
}

rt::Status PushHub::receive(ChannelId channel, std::string_view message) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return rt::makeError("no such push channel");
  // A set token marks the hello as done, so a second message fails here before it is even parsed.
  if (!it->second.token.empty()) return rt::makeError("push channel sent more than its hello");
  auto token = rt::push::readHello(message);
  if (!token) return token.error();
  // The token must be in place before deliver(), which finds channels by comparing it.
  it->second.token = std::move(*token);
  const int handed = deliver(it->second.token);
  if (handed > 0) log_("push: " + std::to_string(handed) + " waiting notification(s) handed to a device");
  return {};
}

bool PushHub::greeted(ChannelId channel) const {
  const auto it = channels_.find(channel);
  return it != channels_.end() && !it->second.token.empty();
}

void PushHub::close(ChannelId channel) { channels_.erase(channel); }

rt::Result<PushHub::Outcome> PushHub::pushToMember(std::int64_t memberCode, std::string_view text,
                                                   std::string_view category) {
  Outcome outcome;
  const auto member = state_.member(memberCode);
  if (!member) return outcome;
  outcome.memberKnown = true;
  const std::string data =
      rt::push::writeNotificationData({{"category", std::string(category)}, {"text", std::string(text)}});
  const auto tokens = state_.pushTokens(Role::Member, member->loginId);
  // Queue for all tokens before delivering to one: if queuing fails, this call returns the error
  // with nothing sent.
  for (const auto& token : tokens) {
    auto queued = state_.queueNotification(token, Role::Member, member->loginId, data, clock_());
    if (!queued) return queued.error();
  }
  outcome.devices = static_cast<int>(tokens.size());
  for (const auto& token : tokens) outcome.delivered += deliver(token);
  return outcome;
}

int PushHub::deliver(const std::string& token) {
  std::vector<Channel*> open;
  for (auto& [id, channel] : channels_)
    if (channel.token == token) open.push_back(&channel);
  // With no open channel nothing is read or marked, so the notifications stay pending.
  if (open.empty()) return 0;
  const std::int64_t now = clock_();
  int handed = 0;
  for (const auto& notification :
       state_.pendingNotifications(token, now - kPendingLifetimeSeconds, kMaxPendingOnConnect)) {
    // The stored data is a JSON object this hub wrote.
    const std::string message = R"({"type":"notification","data":)" + notification.data + "}";
    for (Channel* channel : open) channel->send(message);
    // Marked only after the sends; a failure here is logged and the remaining notifications still
    // go out.
    if (auto s = state_.markNotificationDelivered(notification.id, now); !s)
      log_("push: delivery not recorded: " + s.error().describe());
    // Counts sends, not notifications: 3 notifications to 2 channels sharing the token give 6.
    handed += static_cast<int>(open.size());
  }
  return handed;
}

}  // namespace svc
