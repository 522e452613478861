#pragma once
// A chat login request: the login to use, the performer's code, the peeping flag and
// the page address a launch string handed over (not used by the chat start).

#include <optional>
#include <ostream>
#include <string>

#include "app/resource/authentication_data.h"

namespace app {

class ChatLoginData {
 public:
  // A null `authData` stands for the guest record.
  ChatLoginData(AuthPtr authData, int performerCode, bool peepLogin, std::optional<std::string> url);

  const AuthPtr& authData() const { return authData_; }
  int performerCode() const { return performerCode_; }
  bool peepLogin() const { return peepLogin_; }
  const std::optional<std::string>& url() const { return url_; }

  bool isMember() const;
  bool isPerformer() const;

  // For debug output: no password, and the address without its query (launch addresses
  // may carry credentials there).
  std::string toString() const;

 private:
  AuthPtr authData_;
  int performerCode_;
  bool peepLogin_;
  std::optional<std::string> url_;
};

std::ostream& operator<<(std::ostream& out, const ChatLoginData& request);

}  // namespace app
