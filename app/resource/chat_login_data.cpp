/*
 * Holds the values of a chat login request, answers role questions from its login record and
 * prints itself without credentials.
 */
#include "app/resource/chat_login_data.h"

#include "app/resource/user.h"

namespace app {

// Replacing a null record here lets isMember, isPerformer and toString dereference authData_
// unchecked.
ChatLoginData::ChatLoginData(AuthPtr authData, int performerCode, bool peepLogin, std::optional<std::string> url)
    : authData_(authData ? std::move(authData) : AuthenticationData::GUEST()),
      performerCode_(performerCode),
      peepLogin_(peepLogin),
      url_(std::move(url)) {}

bool ChatLoginData::isMember() const { return authData_->userType() == User::MEMBER; }

bool ChatLoginData::isPerformer() const { return authData_->userType() == User::PERFORMER; }

std::string ChatLoginData::toString() const {
  std::string out = "ChatLoginData(auth_data=" + authData_->toString() +
                    ", performer_code=" + std::to_string(performerCode_) +
                    ", peep_login=" + (peepLogin_ ? "true" : "false") + ", url=";
  if (!url_) return out + "null)";
  // "/room?id=a" prints as "/room?..."; an address with neither mark is printed whole, since npos
  // makes substr take everything.
  const auto queryAt = url_->find_first_of("?#");
  out += url_->substr(0, queryAt);
  if (queryAt != std::string::npos) out += "?...";
  return out + ")";
}

std::ostream& operator<<(std::ostream& out, const ChatLoginData& request) { return out << request.toString(); }

}  // namespace app
