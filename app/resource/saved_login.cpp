/*
 * Keeps the current login in memory and mirrors it in the protected store. Loading parses the
 * store once and then serves the held record until a forced reload; saving writes the record and
 * makes it the held one. Store failures are logged, not returned, so callers get a record either
 * way.
 */
#include "app/resource/saved_login.h"

#include <optional>

#include "app/resource/store_names.h"
#include "app/resource/user.h"
#include "runtime/core/debug_output.h"

namespace app {
namespace {

using Names = StoreNames;

// A missing key is fine, but one non-text value among the four rejects the whole store, even if
// the other role's login is intact.
bool holdsOnlyTexts(const rt::store::Store& store) {
  for (auto key : {Names::AUTH_MEMBER_ID, Names::AUTH_MEMBER_PASS, Names::AUTH_PERFORMER_ID, Names::AUTH_PERFORMER_PASS})
    if (store.has(key) && !store.text(key)) return false;
  return true;
}

}  // namespace

AuthPtr SavedLogin::parse(const rt::store::Store* contents) {
  if (contents == nullptr || !holdsOnlyTexts(*contents)) return AuthenticationData::GUEST();
  const auto textOf = [contents](std::string_view key) { return contents->text(key).value_or(""); };
  // The password alone decides the role, and the member is tried first: with both passwords stored
  // the member wins, and an id without a password counts for nothing.
  if (auto pass = textOf(Names::AUTH_MEMBER_PASS); !pass.empty())
    return std::make_shared<const AuthenticationData>(User::MEMBER, textOf(Names::AUTH_MEMBER_ID), std::move(pass));
  if (auto pass = textOf(Names::AUTH_PERFORMER_PASS); !pass.empty())
    return std::make_shared<const AuthenticationData>(User::PERFORMER, textOf(Names::AUTH_PERFORMER_ID),
                                                      std::move(pass));
  return AuthenticationData::GUEST();
}

// Clearing the other role's keys matters because parse prefers the member: a stale member password
// would hide a newly saved performer.
void SavedLogin::write(const AuthenticationData& record, rt::store::Store& store) {
  const bool member = record.userType() == User::MEMBER;
  const bool performer = record.userType() == User::PERFORMER;
  store.setText(std::string(Names::AUTH_MEMBER_ID), member ? record.id() : "");
  store.setText(std::string(Names::AUTH_MEMBER_PASS), member ? record.pass() : "");
  store.setText(std::string(Names::AUTH_PERFORMER_ID), performer ? record.id() : "");
  store.setText(std::string(Names::AUTH_PERFORMER_PASS), performer ? record.pass() : "");
}

AuthPtr SavedLogin::loadAuthenticationData(bool force) {
  // The guest is a held record too, so an empty store is not read again without force.
  if (held_ && !force) return held_;
  auto store = stores_.openProtected(Names::AUTH);
  if (!store) {
    rt::debugOut("saved login: credential store cannot be opened: " + store.error().describe());
    // A store that cannot be opened makes the guest the held record, replacing an earlier login on
    // a forced load.
    held_ = parse(nullptr);
    return held_;
  }
  held_ = parse(&*store);
  if (auto closed = store->close(); !closed)
    rt::debugOut("saved login: credential store close failed: " + closed.error().describe());
  return held_;
}

void SavedLogin::saveAuthenticationData() { saveAuthenticationData(nullptr); }

void SavedLogin::saveAuthenticationData(AuthPtr record) {
  // Resolved before the store is opened for writing, because loading may open and close the same
  // store itself.
  if (!record) record = loadAuthenticationData();
  if (auto store = stores_.openProtected(Names::AUTH); store) {
    write(*record, *store);
    if (auto closed = store->close(); !closed)
      rt::debugOut("saved login: credential store not written: " + closed.error().describe());
  } else {
    rt::debugOut("saved login: credential store cannot be opened: " + store.error().describe());
  }
  // Held even when the store could not be written, so the new login still applies while this
  // object lives.
  held_ = std::move(record);
}

}  // namespace app
