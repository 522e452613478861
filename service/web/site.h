#pragma once
// The service's web site: the pages a member and a performer use in the app's web view,
// the documents the app loads and the small endpoints it calls. Pure request -> answer;
// the socket side is the TLS server's.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "service/http/form.h"
#include "service/http/message.h"
#include "service/settings.h"
#include "service/state/service_state.h"
#include "service/upload_store.h"
#include "service/web/sessions.h"
#include "service/web/templates.h"

namespace svc::web {

// Pictures drawn at start-up: stamps by name ("ct01_1") and profile pictures by performer code.
struct Pictures {
  std::map<std::string, std::string, std::less<>> stamps;
  std::map<std::int64_t, std::string> profiles;
};

class Site {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix seconds
  using Log = std::function<void(std::string_view)>;
  // Extra routes of other parts of the service (the remoting gateway), by exact path.
  using Handler = std::function<http::Response(const http::Request&)>;

  Site(ServiceState& state, const Settings& settings, UploadStore& uploads, Templates templates, Pictures pictures,
       Clock clock, Log log);

  // "https://127.0.0.1:PORT", known once the server listens.
  void setBase(std::string base) { base_ = std::move(base); }
  void addRoute(std::string path, Handler handler) { extraRoutes_[std::move(path)] = std::move(handler); }
  // Told the performer's code when the site changed her points (a stamp-card bonus), so
  // that her room can show them.
  using PointsChanged = std::function<void(std::int64_t performerCode)>;
  void onPerformerPoints(PointsChanged changed) { performerPointsChanged_ = std::move(changed); }

  http::Response handle(const http::Request& request);

 private:
  using Query = http::FormFields;

  http::Response refuse(const http::Request& request, int status, std::string_view reason);
  http::Response page(std::string_view title, std::string_view templateName, const TemplateValues& values);
  http::Response message(std::string_view title, std::string_view text, std::string_view linkPath,
                         std::string_view linkLabel);

  // Pages (site_pages.cpp).
  http::Response topPage();
  http::Response memberLoginForm(std::string_view error);
  http::Response memberRegisterForm(std::string_view error);
  http::Response memberLogin(const http::Request& request, const Query& query);
  http::Response memberAutoLogin(const http::Request& request, const Query& query);
  http::Response memberRooms(const http::Request& request);
  http::Response memberPoints(const http::Request& request);
  http::Response memberPhoto(const http::Request& request);
  http::Response memberPhotoUpload(const http::Request& request);
  http::Response memberLogout(const http::Request& request);
  http::Response diamondLogin(const http::Request& request, const Query& query);
  http::Response diamondDetail(const Query& query);
  http::Response performerLoginForm(std::string_view error);
  http::Response performerLogin(const http::Request& request, const Query& query);
  http::Response performerHome(const http::Request& request);
  http::Response performerLogout(const http::Request& request);
  http::Response appOnlySignal();
  std::string roomList(bool withChatLinks);
  std::optional<Member> sessionMember(const http::Request& request);
  http::Response loggedIn(Role role, std::int64_t code, std::string_view path);

  // App endpoints (app_endpoints.cpp).
  http::Response chatStartChanges(const http::Request& request, const Query& query);
  http::Response profileLineSave(const http::Request& request, const Query& query);
  http::Response stampCard(const http::Request& request, const Query& query);
  http::Response stampBonus(const http::Request& request, const Query& query);
  http::Response idleSnapshotUpload(const http::Request& request);
  http::Response settlement(const http::Request& request);
  http::Response pushRegistration(const http::Request& request);
  http::Response logInput(const http::Request& request);
  http::Response picture(const http::Request& request);

  ServiceState& state_;
  const Settings& settings_;
  UploadStore& uploads_;
  Templates templates_;
  Pictures pictures_;
  Clock clock_;
  Log log_;
  Sessions sessions_;
  std::string base_;
  std::map<std::string, Handler, std::less<>> extraRoutes_;
  PointsChanged performerPointsChanged_;
};

// Validation shared by pages and endpoints.
bool isLoginId(std::string_view text);
bool isPassword(std::string_view text);
bool isHandle(std::string_view text);
// A decimal code of 1 to 9 digits without sign or leading zero.
std::optional<std::int64_t> parseCode(std::string_view text);
// A site-relative address ("/..."), safe to redirect to.
bool isLocalPath(std::string_view text);

}  // namespace svc::web
