/*
 * Builds login records, supplies the shared guest instance and formats records for debug output,
 * with the stream operator going through the same password-free text.
 */
#include "app/resource/authentication_data.h"

#include "app/resource/user.h"

namespace app {

AuthenticationData::AuthenticationData(int userType, std::string id, std::string pass)
    : userType_(userType), id_(std::move(id)), pass_(std::move(pass)) {}

const AuthPtr& AuthenticationData::GUEST() {
  // Created on the first call and kept until the program ends; isGuest() compares addresses, so
  // this must stay a single instance.
  static const AuthPtr guest = std::make_shared<const AuthenticationData>(User::PEEPER, "", "");
  return guest;
}

std::string AuthenticationData::toString() const {
  std::string out = "AuthenticationData(user_type=" + std::to_string(userType_) + ", id=\"" + id_ + "\"";
  if (isGuest()) out += ", guest";
  return out + ")";
}

std::ostream& operator<<(std::ostream& out, const AuthenticationData& record) { return out << record.toString(); }

}  // namespace app
