#pragma once
// Logged-in browser sessions of the site, kept in memory: a random token in an HttpOnly,
// Secure, SameSite cookie maps to a role and an account code. A restart logs everyone out.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "service/http/message.h"
#include "service/state/records.h"

namespace svc::web {

struct Session {
  Role role = Role::Member;
  std::int64_t code = 0;
  std::int64_t expiresAt = 0;
};

class Sessions {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 12 * 60 * 60;
  static constexpr std::size_t kMaxSessions = 10000;
  static constexpr const char* kCookieName = "lumo_session";

  // Starts a session and returns the Set-Cookie header value for it.
  std::string start(Role role, std::int64_t code, std::int64_t now);
  std::optional<Session> find(const http::Request& request, std::int64_t now);
  // Ends the request's session; returns the Set-Cookie value that clears the cookie.
  std::string end(const http::Request& request);

 private:
  static std::optional<std::string> tokenOf(const http::Request& request);
  void dropExpired(std::int64_t now);

  std::map<std::string, Session> sessions_;
};

}  // namespace svc::web
