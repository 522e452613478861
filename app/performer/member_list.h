#pragma once
// The performer's member list for one stay: the rows the server's member table gives
// (key "owner" never shown), which of them peep (a label starting with "【の】"), the
// members seen in this stay, and the automatic-logout rule that follows each update.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "runtime/net/amf0/value.h"

namespace app::performer {

struct MemberRow {
  std::string data;   // the member key (his code as text)
  std::string label;  // the server's text for him
  bool peeping = false;
};

// What one update decided.
struct MemberListUpdate {
  int previousChatting = 0;
  int chatting = 0;
  int peepers = 0;
  bool autoLogout = false;  // clickLogout follows
  bool entrySound = false;  // 0 -> 1 chatting members
};

class MemberListAS {
 public:
  static constexpr std::string_view PEEPER_MARK = "【の】";

  // `forceLogoutWithoutPeeping`: the registration's enableForceLogoutWithoutPeeping.
  explicit MemberListAS(bool forceLogoutWithoutPeeping = false) : forceWithoutPeeping_(forceLogoutWithoutPeeping) {}

  // The server's "updateMemberList" (member table, peeper count).
  MemberListUpdate update(const rt::amf0::Value& table, std::int64_t peeperCount);
  // The stay closes: a fresh list for the next, forgetting who was seen.
  void clear();

  const std::vector<MemberRow>& rows() const { return rows_; }
  int availableMembers() const;
  int peepingMembers() const;
  bool seen(const std::string& key) const { return seen_.count(key) > 0; }
  // A peeper has been counted since the stay started.
  bool isPeeping() const { return isPeeping_; }

 private:
  bool forceWithoutPeeping_;
  std::vector<MemberRow> rows_;
  std::set<std::string> seen_;
  bool isPeeping_ = false;
};

}  // namespace app::performer
