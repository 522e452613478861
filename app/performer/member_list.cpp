/*
 * Rebuilds the member rows from each server table and compares the chatting count before and
 * after, which decides the automatic logout and the entry sound.
 */
#include "app/performer/member_list.h"

#include <algorithm>

namespace app::performer {

int MemberListAS::availableMembers() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const MemberRow& r) { return !r.peeping; }));
}

int MemberListAS::peepingMembers() const { return static_cast<int>(rows_.size()) - availableMembers(); }

MemberListUpdate MemberListAS::update(const rt::amf0::Value& table, std::int64_t peeperCount) {
  MemberListUpdate out;
  // Has to be counted before rows_ is cleared.
  out.previousChatting = availableMembers();
  out.peepers = static_cast<int>(std::clamp<std::int64_t>(peeperCount, 0, 1'000'000));
  if (out.peepers > 0) isPeeping_ = true;
  rows_.clear();
  for (const auto& property : table.properties()) {
    if (property.key == "owner") continue;
    const std::string label = property.value.asString();
    rows_.push_back({property.key, label, label.starts_with(PEEPER_MARK)});
    seen_.insert(property.key);
  }
  out.chatting = availableMembers();
  // With the flag, nobody may chat or peep any more, and either a peeper was counted earlier or
  // exactly one member was chatting. Without it, only the step from 1 to 0 counts; 2 to 0 does
  // not.
  if (forceWithoutPeeping_)
    out.autoLogout = out.chatting == 0 && out.peepers == 0 && (isPeeping_ || out.previousChatting == 1);
  else
    out.autoLogout = out.previousChatting == 1 && out.chatting == 0;
  out.entrySound = out.previousChatting == 0 && out.chatting == 1;
  return out;
}

void MemberListAS::clear() {
  rows_.clear();
  seen_.clear();
  isPeeping_ = false;
}

}  // namespace app::performer
