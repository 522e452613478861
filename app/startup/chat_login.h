#pragma once
// The chat login: saves the login, registers the device for pushes with it (when the
// platform has a push service), then hands over. A member goes to the room entry; a
// performer first obtains the camera and then the microphone, each with a permission
// request, and only when both are granted goes on to her screen and her stay. A refused
// permission stays on the pages without a message; the saved login and the push
// registration remain.

#include <functional>

#include "app/platform/ipush_notification.h"
#include "app/resource/chat_login_data.h"
#include "app/resource/saved_login.h"

namespace app {

struct ChatLoginHandOver {
  std::function<void(int performerCode, bool peeping)> enterMemberRoom;
  // Camera and microphone are granted: the performer's screen and stay.
  std::function<void(const ChatLoginData&)> startPerformerStay;
};

class ChatLoginController {
 public:
  // `push` may be null (a platform without one).
  ChatLoginController(SavedLogin& savedLogin, IPushNotification* push, ChatLoginHandOver handOver)
      : savedLogin_(savedLogin), push_(push), handOver_(std::move(handOver)) {}

  void chatLogin(const ChatLoginData& login);

 private:
  SavedLogin& savedLogin_;
  IPushNotification* push_;
  ChatLoginHandOver handOver_;
};

}  // namespace app
