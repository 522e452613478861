// The HTML pages of the site. Every value put into a page goes through the template's
// escaping or escapeHtml; links carry only numbers and fixed names.

#include "service/http/form.h"
#include "service/web/catalogue.h"
#include "service/web/site.h"

namespace svc::web {

namespace {

using P = SitePaths;

// The offline case leaves the switch for the last return, which also catches a value outside the
// enumerators, so there is a label on every path. With no default label, a compiler that warns
// about unhandled enumerators points here when a status is added.
const char* statusLabel(PerformerStatus status) {
  switch (status) {
    case PerformerStatus::Idle: return "待機中";
    case PerformerStatus::Chat: return "チャット中";
    case PerformerStatus::Shot: return "2ショット中";
    case PerformerStatus::Offline: break;
  }
  return "オフライン";
}

// Appends to the headers the response already has, so a redirect keeps its target. The cookie text
// must come ready-made from sessions_.start or sessions_.end.
http::Response withCookie(http::Response response, std::string cookie) {
  response.headers.push_back({"Set-Cookie", std::move(cookie)});
  return response;
}

// While she is on air her latest idle snapshot shows her now; the upload count in the
// query makes browsers fetch each new one. Otherwise, her profile picture.
std::string roomPicture(ServiceState& state, const Performer& performer) {
  const std::string code = std::to_string(performer.code);
  if (performer.status != PerformerStatus::Offline) {
    // On air but with no upload yet, the count is 0 and the profile picture below is used. With
    // code 102 and 3 uploads the address ends in "/102.jpg?v=3", and the next upload turns it into
    // "v=4".
    if (const auto uploads = state.uploadCount("idle", performer.code); uploads > 0)
      return std::string(P::idleSnapshotBase) + "/" + code + ".jpg?v=" + std::to_string(uploads);
  }
  return std::string(P::profilePictures) + code;
}

}  // namespace

// Needs no session, so the list is asked for without chat links.
http::Response Site::topPage() {
  return page("Lumo ライブチャット", "top.html", {{"rooms", roomList(false)}});
}

// Returns finished HTML, so a template must place it with triple braces; double braces would show
// the tags as text. The handle and character are given to the room_item.html template as plain
// values.
std::string Site::roomList(bool withChatLinks) {
  std::string items;
  for (const auto& p : state_.performers()) {
    const std::string code = std::to_string(p.code);
    std::string links;
    // An offline performer keeps her entry but gets no way in, even for a logged-in member, since
    // links stays empty.
    if (withChatLinks && p.status != PerformerStatus::Offline) {
      // Both links lead to the same address and differ only in p: false enters the chat, true
      // peeks. They are already HTML, so the ampersand is written as an entity here, and the code
      // is plain digits that need no escaping.
      links = "<a class=\"button\" href=\"" + std::string(P::memberChatLogin) + "?code=" + code +
              "&amp;p=false\">チャットに入る</a> <a class=\"button secondary\" href=\"" + P::memberChatLogin +
              "?code=" + code + "&amp;p=true\">のぞく</a>";
    }
    auto item = templates_.render("room_item.html", {{"code", code},
                                                     {"handle", p.handle},
                                                     {"status", statusLabel(p.status)},
                                                     {"online", p.status == PerformerStatus::Offline ? "off" : "on"},
                                                     {"character", p.character},
                                                     {"picture", roomPicture(state_, p)},
                                                     {"links", links}});
    // An entry that cannot be rendered is left out and the others still show. If none renders, the
    // text for an empty list appears.
    if (item) items += *item;
  }
  return items.empty() ? "<p>出演者はまだいません。</p>" : items;
}

http::Response Site::memberLoginForm(std::string_view error) {
  return page("会員ログイン", "member_login.html", {{"error", std::string(error)}});
}

http::Response Site::memberRegisterForm(std::string_view error) {
  return page("新規会員登録", "register.html", {{"error", std::string(error)}});
}

// Checks nothing itself: callers must have authenticated the code and settled that the path may be
// redirected to. The role is stored with the session because member and performer pages test it
// before looking the code up.
http::Response Site::loggedIn(Role role, std::int64_t code, std::string_view path) {
  return withCookie(http::Response::redirect(std::string(path)), sessions_.start(role, code, clock_()));
}

// The login form's target: the app saw the address (with id and pass) before it loads.
http::Response Site::memberLogin(const http::Request& request, const Query& query) {
  const std::string id = query.value("id"), pass = query.value("pass");
  // One handler serves both forms, told apart by this field. A new member is logged in at once,
  // and both branches end in loggedIn.
  if (query.value("registered") == "1") {
    const std::string handle = query.value("handle");
    // The minimum of 8 holds for new accounts only: a 7-character password is refused here, while
    // the login branch below leaves length to isPassword.
    if (!isLoginId(id) || !isPassword(pass) || !isHandle(handle) || pass.size() < 8) {
      log_("400 " + request.path + ": registration with invalid fields");
      auto r = memberRegisterForm("IDは英数字、パスワードは8文字以上、ニックネームは20文字までで入力してください。");
      // The answer is the form again with its error text, so the status has to be set afterwards
      // to tell the failure from a first visit.
      r.status = 400;
      return r;
    }
    auto created = state_.createMember(id, handle, pass);
    if (!created) {
      log_("409 " + request.path + ": " + created.error().describe());
      auto r = memberRegisterForm("このIDは既に使われています。");
      r.status = 409;
      return r;
    }
    return loggedIn(Role::Member, created->code, P::memberRooms);
  }
  // Malformed fields stop here with 400 and never reach authenticateMember; 401 is kept for
  // well-formed ones that do not match.
  if (!isLoginId(id) || !isPassword(pass)) {
    auto r = memberLoginForm("IDとパスワードを入力してください。");
    r.status = 400;
    return r;
  }
  const auto member = state_.authenticateMember(id, pass);
  if (!member) {
    // The message adds neither id nor password to the log, and the page does not tell which of the
    // two was wrong.
    log_("401 " + request.path + ": member login refused");
    auto r = memberLoginForm("IDまたはパスワードが間違っています");
    r.status = 401;
    return r;
  }
  return loggedIn(Role::Member, member->code, P::memberRooms);
}

// Takes the same fields and gives the same answers as the form, registration included.
http::Response Site::memberAutoLogin(const http::Request& request, const Query& query) {
  return memberLogin(request, query);
}

std::optional<Member> Site::sessionMember(const http::Request& request) {
  const auto session = sessions_.find(request, clock_());
  // The role test must come before the lookup: a performer's session also holds a number, which
  // could otherwise be read as a member's code.
  if (!session || session->role != Role::Member) return std::nullopt;
  // The member is read from the state on each request instead of being kept in the session, so
  // points and a ban are up to date on the next page.
  return state_.member(session->code);
}

http::Response Site::memberRooms(const http::Request& request) {
  const auto member = sessionMember(request);
  if (!member) return http::Response::redirect(P::memberLoginForm);
  // A banned member still sees the page and the rooms, but roomList is called without chat links
  // and the notice is filled in.
  return page("出演中のお部屋", "rooms.html",
              {{"handle", member->handle},
               {"points", std::to_string(member->points)},
               {"freeMinutes", std::to_string(member->freeMinutes)},
               {"rooms", roomList(!member->banned)},
               {"banned", member->banned ? "このアカウントは現在ご利用いただけません。" : ""}});
}

http::Response Site::memberPoints(const http::Request& request) {
  const auto member = sessionMember(request);
  if (!member) return http::Response::redirect(P::memberLoginForm);
  std::string items;
  for (const auto& product : storeProducts()) {
    // The item id goes into the link as it is, so ids in the catalogue must need no escaping in an
    // address or in HTML. The member code comes from the session, not from the request.
    items += "<li><a class=\"button\" href=\"" + std::string(P::buyPoint) + "?id=" + product.itemId +
             "&amp;code=" + std::to_string(member->code) + "\">" + std::to_string(product.points) + "ポイント（" +
             std::to_string(product.yen) + "円）</a></li>\n";
  }
  return page("ポイント購入", "points.html", {{"points", std::to_string(member->points)}, {"items", items}});
}

http::Response Site::memberPhoto(const http::Request& request) {
  const auto member = sessionMember(request);
  if (!member) return http::Response::redirect(P::memberLoginForm);
  return page("写真を送る", "photo.html", {{"pick", P::uploadImage}, {"action", P::memberPhotoUpload}});
}

http::Response Site::memberPhotoUpload(const http::Request& request) {
  const auto member = sessionMember(request);
  // Refused with 401, where the member pages redirect to the login form. The checks run from
  // session to content type to form to picture, so nothing is decoded for a visitor who is not
  // logged in.
  if (!member) return refuse(request, 401, "not logged in");
  if (!http::isFormContentType(request.header("Content-Type"))) return refuse(request, 415, "form expected");
  auto form = http::decodeForm(request.body);
  if (!form) return refuse(request, 400, "malformed form: " + form.error().describe());
  auto jpeg = UploadStore::decodeJpeg(form->value("image"));
  if (!jpeg) return refuse(request, 400, jpeg.error().describe());
  // Read once, so the stored photo and its upload record carry the same time.
  const auto now = clock_();
  // Saving comes before recording because the record needs the name returned here; a failed save
  // therefore leaves no record. The reason goes to the log and the client gets only a short 500.
  auto name = uploads_.saveMemberPhoto(member->code, *jpeg, now);
  if (!name) {
    log_("photo not stored: " + name.error().describe());
    return http::Response::text(500, "not stored\n");
  }
  (void)state_.recordUpload("photo", member->code, *name, static_cast<std::int64_t>(jpeg->size()), now);
  return message("写真を送る", "写真をアップロードしました。", P::memberRooms, "お部屋一覧へ");
}

http::Response Site::memberLogout(const http::Request& request) {
  auto r = message("ログアウト", "ログアウトしました。", P::topPage, "トップへ");
  return withCookie(std::move(r), sessions_.end(request));
}

// The diamond view's login: logs the member in and forwards to a page of this site only.
http::Response Site::diamondLogin(const http::Request& request, const Query& query) {
  const auto member = state_.authenticateMember(query.value("id"), query.value("pass"));
  if (!member) {
    log_("401 " + request.path + ": member login refused");
    auto r = message("ダイヤモンド", "ログインできません", P::diamondClose, "閉じる");
    r.status = 401;
    return r;
  }
  const std::string target = query.value("url");
  // A missing address is normal and not logged. One outside the site is logged, but the login
  // still goes through.
  if (!target.empty() && !isLocalPath(target)) log_("400 " + request.path + ": forward address outside the site ignored");
  // The test is repeated here because this line decides the target: "/x" is followed, while an
  // empty or foreign address leads to the room list.
  return loggedIn(Role::Member, member->code, isLocalPath(target) ? target : std::string(P::memberRooms));
}

http::Response Site::diamondDetail(const Query& query) {
  const auto code = parseCode(query.value("performerCode"));
  // A missing or malformed code skips the lookup and ends in the same 404 as an unknown performer.
  const auto performer = code ? state_.performer(*code) : std::nullopt;
  if (!performer) {
    auto r = message("ダイヤモンド", "出演者が見つかりません。", P::diamondClose, "閉じる");
    r.status = 404;
    return r;
  }
  return page("ダイヤモンド", "diamond.html",
              {{"handle", performer->handle},
               {"diamonds", std::to_string(performer->diamonds)},
               {"close", P::diamondClose}});
}

http::Response Site::performerLoginForm(std::string_view error) {
  return page("出演者ログイン", "performer_login.html", {{"error", std::string(error)}});
}

http::Response Site::performerLogin(const http::Request& request, const Query& query) {
  const std::string id = query.value("id"), pass = query.value("pass");
  // Fields of the wrong form skip the lookup and get the same 401 as a wrong password, unlike
  // memberLogin, which answers 400.
  const auto performer = isLoginId(id) && isPassword(pass) ? state_.authenticatePerformer(id, pass) : std::nullopt;
  if (!performer) {
    log_("401 " + request.path + ": performer login refused");
    auto r = performerLoginForm("IDまたはパスワードが間違っています");
    r.status = 401;
    return r;
  }
  return loggedIn(Role::Performer, performer->code, P::performerHome);
}

http::Response Site::performerHome(const http::Request& request) {
  const auto session = sessions_.find(request, clock_());
  // As in sessionMember, the role is tested before the code is looked up, so a member's session
  // leads to the login form.
  const auto performer =
      session && session->role == Role::Performer ? state_.performer(session->code) : std::nullopt;
  if (!performer) return http::Response::redirect(P::performerLoginForm);
  const std::string code = std::to_string(performer->code);
  // The address in chatLogin has a bare ampersand, unlike the finished links of roomList, so it
  // counts on double braces in the template to escape it.
  return page("出演者ページ", "performer_home.html",
              {{"handle", performer->handle},
               {"code", code},
               {"points", std::to_string(performer->points)},
               {"diamonds", std::to_string(performer->diamonds)},
               {"stamps", std::to_string(performer->stamps)},
               {"character", performer->character},
               {"chatLogin", std::string(P::performerChatLogin) + "?code=" + code + "&" + P::performerChatLoginMode},
               {"logout", P::performerLogout}});
}

http::Response Site::performerLogout(const http::Request& request) {
  auto r = message("ログアウト", "ログアウトしました。", P::topPage, "トップへ");
  return withCookie(std::move(r), sessions_.end(request));
}

// Signal addresses are acted on by the app, which cancels the navigation; a plain browser
// that follows one lands here.
http::Response Site::appOnlySignal() {
  return message("アプリでご利用ください", "この操作はアプリの中でのみ行えます。", P::topPage, "トップへ");
}

}  // namespace svc::web
