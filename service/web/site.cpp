/*
 * Routes each request by exact path or path prefix and wraps page content in the common layout.
 * handle() tries the extra routes, the POST table, the "/inputs/" prefix and then the GET pages;
 * the first match wins, so the order of the tests matters. Refusals go through refuse(), which
 * logs and answers, and pages through page(), which renders twice. The free functions at the end
 * check text by its form alone and never consult the state.
 */
#include "service/web/site.h"

#include "runtime/text/utf8.h"
#include "service/web/catalogue.h"
#include "service/web/documents.h"

namespace svc::web {

Site::Site(ServiceState& state, const Settings& settings, UploadStore& uploads, Templates templates,
           Pictures pictures, Clock clock, Log log)
    : state_(state),
      settings_(settings),
      uploads_(uploads),
      templates_(std::move(templates)),
      pictures_(std::move(pictures)),
      clock_(std::move(clock)),
      log_(std::move(log)) {}

http::Response Site::refuse(const http::Request& request, int status, std::string_view reason) {
  // The path only: queries may carry passwords.
  log_(std::to_string(status) + " " + request.method + " " + request.path + ": " + std::string(reason));
  return http::Response::text(status, std::string(reason) + "\n");
}

// Renders the named template first and then passes the result as "body" into layout.html. If
// either step fails, the details go to the log and the visitor gets a plain 500.
http::Response Site::page(std::string_view title, std::string_view templateName, const TemplateValues& values) {
  auto body = templates_.render(templateName, values);
  if (!body) {
    log_("page template failed: " + body.error().describe());
    return http::Response::text(500, "page unavailable\n");
  }
  auto whole = templates_.render("layout.html", {{"title", std::string(title)}, {"body", *body}});
  if (!whole) {
    log_("layout template failed: " + whole.error().describe());
    return http::Response::text(500, "page unavailable\n");
  }
  return http::Response::html(std::move(*whole));
}

// A ready-made page with a heading, a text and one link; the title serves as the heading too.
http::Response Site::message(std::string_view title, std::string_view text, std::string_view linkPath,
                             std::string_view linkLabel) {
  return page(title, "message.html",
              {{"heading", std::string(title)},
               {"text", std::string(text)},
               {"link", std::string(linkPath)},
               {"label", std::string(linkLabel)}});
}

http::Response Site::handle(const http::Request& request) {
  using P = SitePaths;
  const std::string& path = request.path;
  // Decoded before routing, so a malformed query is refused with 400 on every path, even where the
  // query is not used.
  auto query = http::decodeForm(request.query);
  if (!query) return refuse(request, 400, "malformed query: " + query.error().describe());
  const Query& q = *query;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";

  // Extra routes are looked up before the built-in ones, so one registered under a built-in path
  // would replace it. They accept POST alone.
  if (const auto extra = extraRoutes_.find(path); extra != extraRoutes_.end()) {
    if (!post) return refuse(request, 405, "use POST");
    return extra->second(request);
  }

  // Answers to POST.
  static const std::map<std::string_view, http::Response (Site::*)(const http::Request&)> posts = {
      {P::memberPhotoUpload, &Site::memberPhotoUpload},
      {"/performer/idle/imageUpload.php", &Site::idleSnapshotUpload},
      {"/pelm/_app/AndroidSettlement.do", &Site::settlement},
      {"/account/push_regist", &Site::pushRegistration},
  };
  // Matching the path before the method lets a GET on a POST address be answered with 405. It also
  // keeps "/performer/idle/imageUpload.php" away from the picture branch below, whose prefix it
  // shares.
  if (const auto it = posts.find(path); it != posts.end()) {
    if (!post) return refuse(request, 405, "use POST");
    return (this->*it->second)(request);
  }
  if (path.rfind("/inputs/", 0) == 0) {
    if (!post) return refuse(request, 405, "use POST");
    return logInput(request);
  }

  // From here on only GET is served. POST gets 405, and other methods, HEAD among them, get 501.
  if (!get) return refuse(request, post ? 405 : 501, "method not allowed here");

  if (path == P::topPage) return topPage();
  if (path == "/site.css") {
    // source() gives a pointer that may be null, which is answered as 404.
    const std::string* css = templates_.source("site.css");
    return css ? http::Response::bytes("text/css; charset=utf-8", *css) : refuse(request, 404, "no style sheet");
  }
  if (path == "/apk/updateQuon.xml") return http::Response::bytes("application/xml; charset=utf-8", updateDocument(settings_, base_));
  if (path == "/apk/QuonURLSet.json") return http::Response::bytes("application/json", urlSetDocument(base_));
  if (path == "/apk/iap_items_android.json") return http::Response::bytes("application/json", productListDocument());
  if (path == "/pelm/fss/16605/asStampInfo") return http::Response::text(200, stampCatalogue(base_));
  if (path == "/pelm/fss/16605/asChatStartChanges") return chatStartChanges(request, q);
  if (path == "/pelm/fss/16605/increase_performerpoint") return stampBonus(request, q);
  if (path == "/account/performer/profile_utf8.save") return profileLineSave(request, q);
  if (path == "/common/stamp/check.php") return stampCard(request, q);

  if (path == P::memberLoginForm) return memberLoginForm("");
  if (path == P::memberRegisterForm) return memberRegisterForm("");
  if (path == P::memberLogin) return memberLogin(request, q);
  if (path == P::memberAutoLogin) return memberAutoLogin(request, q);
  if (path == P::memberRooms) return memberRooms(request);
  if (path == P::memberPoints) return memberPoints(request);
  if (path == P::memberPhoto) return memberPhoto(request);
  if (path == P::memberLogout) return memberLogout(request);
  if (path == P::diamondLogin) return diamondLogin(request, q);
  if (path == P::diamondDetail) return diamondDetail(q);
  if (path == P::diamondClose) return message("ダイヤモンド", "このページは閉じられました。", P::topPage, "トップへ");
  if (path == P::performerLoginForm) return performerLoginForm("");
  if (path == P::performerLogin) return performerLogin(request, q);
  // Both performer login addresses share one handler, unlike the member ones above, which have a
  // handler each.
  if (path == P::performerAutoLogin) return performerLogin(request, q);
  if (path == P::performerHome) return performerHome(request);
  if (path == P::performerLogout) return performerLogout(request);
  // These addresses are the signals listed in the URL set document, and all of them get the same
  // answer.
  if (path == P::memberChatLogin || path == P::performerChatLogin || path == P::performerChatLoginOld ||
      path == P::buyPoint || path == P::uploadImage)
    return appOnlySignal();
  // These are prefix tests. The slash added to the idle base keeps a path such as
  // "/performer/idle2" out, whereas the profile prefix ends inside a file name, so
  // "/performer/images/p3-x" matches.
  if (path.rfind(P::stampPictures, 0) == 0 || path.rfind(P::profilePictures, 0) == 0 ||
      path.rfind(std::string(P::idleSnapshotBase) + "/", 0) == 0)
    return picture(request);
  return refuse(request, 404, "no such page");
}

// Accepts 1 to 64 bytes. The cast to unsigned char is needed because isalnum() is undefined for
// negative values, which bytes of non-ASCII text can have.
bool isLoginId(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
  return true;
}

// The limit counts bytes, so 42 kana of three bytes each (126) fit and 43 do not.
bool isPassword(std::string_view text) { return !text.empty() && text.size() <= 128 && rt::text::isUtf8(text); }

// The limit of 20 counts code points, so 20 kana pass although they take 60 bytes. The UTF-8 check
// runs before the counting.
bool isHandle(std::string_view text) {
  if (text.empty() || !rt::text::isUtf8(text) || rt::text::codePointCount(text) > 20) return false;
  // Refuses control characters such as tabs and line breaks. Testing single bytes is enough,
  // because the bytes of a multi-byte UTF-8 character are all 0x80 or higher.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Accepts 1 to 999999999 without leading zeros, so each code has one spelling: "42" gives 42,
// while "042", "0", "+42" and empty text give nothing. Nine digits cannot overflow the 64-bit sum.
std::optional<std::int64_t> parseCode(std::string_view text) {
  if (text.empty() || text.size() > 9 || text.front() == '0') return std::nullopt;
  std::int64_t code = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  return code;
}

// Accepts a path on this site, such as "/account/rooms.html?a=1", up to 1024 bytes.
bool isLocalPath(std::string_view text) {
  if (text.empty() || text.front() != '/' || text.size() > 1024) return false;
  // Browsers read "//host" and "/\host" as the address of another site, so the second character is
  // checked; "/" alone passes.
  if (text.size() > 1 && (text[1] == '/' || text[1] == '\\')) return false;
  // Refuses spaces, control characters, backslashes and non-ASCII bytes anywhere, so a line break
  // cannot get through; such characters must arrive percent-encoded.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\' || static_cast<unsigned char>(c) >= 0x7f) return false;
  return true;
}

}  // namespace svc::web
