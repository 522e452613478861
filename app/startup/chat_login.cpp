/*
 * Carries a login from storage through push registration to the member's room or the performer's
 * stay, with the device set-ups nested so that the microphone's turn comes only from the camera's
 * callback.
 */
#include "app/startup/chat_login.h"

#include "app/utils/media/camera_service.h"
#include "app/utils/media/microphone_service.h"

namespace app {

void ChatLoginController::chatLogin(const ChatLoginData& login) {
  savedLogin_.saveAuthenticationData(login.authData());
  // A login without authentication data registers the device under the guest account.
  const AuthPtr auth = login.authData() ? login.authData() : AuthenticationData::GUEST();
  if (push_)
    push_->registerAccount(auth->id(), auth->pass(),
                           login.isMember() ? IPushNotification::KIND_MEMBER : IPushNotification::KIND_PERFORMER);
  if (login.isMember()) {
    if (handOver_.enterMemberRoom) handOver_.enterMemberRoom(login.performerCode(), login.peepLogin());
    return;
  }
  if (!login.isPerformer()) return;
  // The camera's refusal callback stays empty: a refused performer stays on the pages.
  CameraService::setup(
      [this, login](rt::media::Camera&) {
        // Both callbacks hold their own copy of login, as the caller's reference may be gone when
        // they run.
        MicrophoneService::setup(
            [this, login](rt::media::Microphone&) {
              if (handOver_.startPerformerStay) handOver_.startPerformerStay(login);
            },
            true);
      },
      true);
}

}  // namespace app
