#pragma once
// The saved login: role, login id and password. Records are shared immutable values
// (AuthPtr); the guest record is one shared instance, recognised by identity.

#include <memory>
#include <ostream>
#include <string>

namespace app {

class AuthenticationData;
using AuthPtr = std::shared_ptr<const AuthenticationData>;

class AuthenticationData {
 public:
  AuthenticationData(int userType, std::string id, std::string pass);

  // The shared guest record: role PEEPER, empty id and password. Loads that find no
  // password return this very instance.
  static const AuthPtr& GUEST();

  int userType() const { return userType_; }
  const std::string& id() const { return id_; }
  const std::string& pass() const { return pass_; }

  // True only for GUEST() itself; a hand-built record with the same fields is not the guest.
  bool isGuest() const { return this == GUEST().get(); }

  // For debug output: role and id, never the password.
  std::string toString() const;

  // Field comparison (identity is what isGuest() asks about).
  bool operator==(const AuthenticationData& other) const = default;

 private:
  int userType_;
  std::string id_;
  std::string pass_;
};

// Test frameworks print values through this; it must not show the password either.
std::ostream& operator<<(std::ostream& out, const AuthenticationData& record);

}  // namespace app
