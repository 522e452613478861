#pragma once
// Roles and performer states; the same integers travel to the gateway and the media server.

namespace app {

struct User {
  // Roles.
  static constexpr int PERFORMER = 0;
  static constexpr int MEMBER = 1;
  static constexpr int PEEPER = 2;  // nobody logged in; the guest record's role

  // Performer states.
  static constexpr int OFFLINE = 0;
  static constexpr int IDLE = 1;  // waiting, nobody in her room
  static constexpr int CHAT = 2;  // party chat running
  static constexpr int SHOT = 3;  // in a two-person chat
};

}  // namespace app
