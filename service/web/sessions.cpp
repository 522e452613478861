/*
 * Issues, finds and ends login sessions in a map keyed by the cookie's token. start() clears out
 * expired entries, while find() removes just the expired one it meets, so stale entries may stay
 * until the next login.
 */
#include "service/web/sessions.h"

#include <sodium.h>

#include <string_view>

namespace svc::web {

namespace {

std::string cookieValue(const std::string& token, std::int64_t maxAge) {
  return std::string(Sessions::kCookieName) + "=" + token + "; Path=/; Max-Age=" + std::to_string(maxAge) +
         "; HttpOnly; Secure; SameSite=Lax";
}

}  // namespace

std::string Sessions::start(Role role, std::int64_t code, std::int64_t now) {
  dropExpired(now);
  // Expired sessions went first, so this drops a live one only when the map is still full. The map
  // is sorted by random token, so the victim is arbitrary, not the oldest.
  if (sessions_.size() >= kMaxSessions) sessions_.erase(sessions_.begin());
  unsigned char random[32];
  randombytes_buf(random, sizeof random);
  // Two hex digits a byte plus the closing zero: 65 characters.
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  sessions_[hex] = Session{role, code, now + kLifetimeSeconds};
  return cookieValue(hex, kLifetimeSeconds);
}

std::optional<std::string> Sessions::tokenOf(const http::Request& request) {
  const std::string cookies = request.header("Cookie");
  const std::string key = std::string(kCookieName) + "=";
  std::size_t pos = 0;
  while (pos < cookies.size()) {
    while (pos < cookies.size() && (cookies[pos] == ' ' || cookies[pos] == ';')) ++pos;
    auto end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    const std::string_view pair(cookies.data() + pos, end - pos);
    // The key includes "=", so a cookie named "lumo_session2" does not match.
    if (pair.substr(0, key.size()) == key) return std::string(pair.substr(key.size()));
    pos = end + 1;
  }
  return std::nullopt;
}

std::optional<Session> Sessions::find(const http::Request& request, std::int64_t now) {
  const auto token = tokenOf(request);
  if (!token) return std::nullopt;
  const auto it = sessions_.find(*token);
  if (it == sessions_.end()) return std::nullopt;
  // The lifetime counts from login; finding a session does not extend it.
  if (it->second.expiresAt <= now) {
    sessions_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

std::string Sessions::end(const http::Request& request) {
  if (const auto token = tokenOf(request)) sessions_.erase(*token);
  // Max-Age=0 makes the browser delete the cookie at once, even if no session was found.
  return cookieValue("", 0);
}

void Sessions::dropExpired(std::int64_t now) {
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = it->second.expiresAt <= now ? sessions_.erase(it) : std::next(it);
}

}  // namespace svc::web
