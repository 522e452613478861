#pragma once
// The saved login kept in the protected credential store, and the holder of the current
// one that the application object owns.
//
// Load rule: no contents -> guest; "mpass" not empty -> MEMBER("mid", "mpass");
// else "ppass" not empty -> PERFORMER("pid", "ppass"); else guest. A credential key
// holding anything but a text is malformed and also gives the guest.
// Save rule: all four keys are written every time; the keys of the other role (and both
// roles' keys for the guest) become the empty text.

#include "app/resource/authentication_data.h"
#include "runtime/store/store.h"

namespace app {

class SavedLogin {
 public:
  explicit SavedLogin(const rt::store::StoreFolder& stores) : stores_(stores) {}

  // Loads from the credential store when nothing is held yet or `force` is set, and
  // returns the held record.
  AuthPtr loadAuthenticationData(bool force = false);
  // Saves the held record (loading it first when none is held).
  void saveAuthenticationData();
  // Saves `record` and holds it; a null record means the held one.
  void saveAuthenticationData(AuthPtr record);

  // The load rule over a store's contents; nullptr means no contents.
  static AuthPtr parse(const rt::store::Store* contents);
  // The save rule.
  static void write(const AuthenticationData& record, rt::store::Store& store);

 private:
  const rt::store::StoreFolder& stores_;
  AuthPtr held_;
};

}  // namespace app
