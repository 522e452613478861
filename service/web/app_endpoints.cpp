// The small HTTP endpoints the app calls: performer notices and cards, idle snapshots,
// settlement, push registration, the log input and the pictures (the diamond credit,
// which asks the rooms, is diamond_endpoint.h).

#include <sodium.h>

#include "runtime/text/json.h"
#include "runtime/text/utf8.h"
#include "service/http/form.h"
#include "service/web/catalogue.h"
#include "service/web/site.h"
#include "service/web/store_signature.h"

namespace svc::web {

namespace {

// Serves both as the value the request must name and as the amount credited, so the two cannot
// drift apart.
constexpr std::int64_t kStampBonusPoints = 100;
// Counted in code points, so a Japanese character counts as one although it takes three bytes in
// UTF-8.
constexpr std::size_t kMaxProfileLineCodePoints = 100;
constexpr std::size_t kMaxLogBody = 256 * 1024;
// In bytes; a longer line is cut to this length, and the rest of the batch is still stored.
constexpr std::size_t kMaxLogLine = 4096;
constexpr std::size_t kMaxSettlementBody = 16 * 1024;

// sodium_memcmp takes the same time wherever the first difference lies, so timing does not tell
// how much of a guess was right. It needs equal lengths, which is why the sizes are compared
// first.
bool sameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool isLogTag(std::string_view tag) {
  if (tag.empty() || tag.size() > 128) return false;
  // The cast matters: std::isalnum is undefined for negative values, which a plain char above 0x7f
  // may have.
  for (char c : tag)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

}  // namespace

http::Response Site::chatStartChanges(const http::Request& request, const Query& query) {
  const auto performer = state_.authenticatePerformer(query.value("id"), query.value("pass"));
  if (!performer) return refuse(request, 401, "NG");
  // Checked as exact text before anything is stored, so a malformed value leaves the performer's
  // state as it was instead of counting as "not waiting".
  const std::string waiting = query.value("waiting");
  if (waiting != "0" && waiting != "1") return refuse(request, 400, "waiting must be 0 or 1");
  if (auto s = state_.setPerformerWork(performer->code, PerformerStatus::Idle, waiting == "1"); !s) {
    log_("start of work not stored: " + s.error().describe());
    return http::Response::text(500, "NG\n");
  }
  return http::Response::text(200, "OK");
}

http::Response Site::profileLineSave(const http::Request& request, const Query& query) {
  const auto performer = state_.authenticatePerformer(query.value("id"), query.value("pass"));
  if (!performer) return refuse(request, 401, "false");
  const auto character = query.get("character");
  // `get` tells an absent field from an empty one: absent is refused, while an empty text passes
  // and is stored as an empty line. Line breaks and tabs are refused because the value has to stay
  // a single line.
  if (!character || character->find_first_of("\r\n\t") != std::string::npos ||
      rt::text::codePointCount(*character) > kMaxProfileLineCodePoints)
    return refuse(request, 400, "false");
  if (auto s = state_.setCharacter(performer->code, *character); !s) {
    log_("profile line not stored: " + s.error().describe());
    return http::Response::text(500, "false");
  }
  return http::Response::text(200, "true");
}

http::Response Site::stampCard(const http::Request& request, const Query& query) {
  const auto code = parseCode(query.value("performerCode"));
  // The record is needed as well as the code, since flag 0 also reports the performer's stamp
  // interval.
  const auto performer = code ? state_.performer(*code) : std::nullopt;
  if (!performer) return refuse(request, 404, "unknown performer");
  const std::string flag = query.value("flag");
  const auto now = clock_();
  // Answers "<stamps>,<interval minutes>", so 3 stamps at a 60-minute interval give "3,60". This
  // request is not a pure read: it also starts the interval, so it has to come before the stamps
  // are requested.
  if (flag == "0") {
    auto stamps = state_.stampCardState(*code, now);
    if (!stamps) return refuse(request, 500, stamps.error().describe());
    return http::Response::text(200, std::to_string(*stamps) + "," + std::to_string(performer->stampIntervalMinutes));
  }
  // Answers the count alone. A stamp requested too early is not an error, so the client has to
  // compare counts to learn whether one was added.
  if (flag == "1") {
    auto stamps = state_.addStamp(*code, now);
    if (!stamps) return refuse(request, 500, stamps.error().describe());
    return http::Response::text(200, std::to_string(*stamps));
  }
  if (flag == "2") {
    if (auto s = state_.clearStampCard(*code, now); !s) return refuse(request, 500, s.error().describe());
    return http::Response::text(200, "OK");
  }
  return refuse(request, 400, "flag must be 0, 1 or 2");
}

http::Response Site::stampBonus(const http::Request& request, const Query& query) {
  if (!sameSecret(query.value("key"), settings_.stampBonusKey)) return refuse(request, 403, "NG key");
  // Compared as text, so only "100" passes and "0100" does not. The amount credited below is the
  // constant, not a number parsed from the request.
  if (query.value("point") != std::to_string(kStampBonusPoints)) return refuse(request, 400, "NG point");
  const auto code = parseCode(query.value("performerCode"));
  if (!code) return refuse(request, 400, "NG performerCode");
  auto outcome = state_.claimStampBonus(*code, kStampBonusPoints, clock_());
  if (!outcome) return refuse(request, 500, "NG");
  switch (*outcome) {
    case BonusOutcome::Granted:
      // Called only after a granted bonus, when the new balance is already stored, so that whoever
      // listens can read it. The callback may be unset.
      if (performerPointsChanged_) performerPointsChanged_(*code);
      return http::Response::text(200, "");
    case BonusOutcome::CardNotFull: return refuse(request, 409, "NG card not full");
    case BonusOutcome::AlreadyClaimed: return refuse(request, 409, "NG already claimed");
    case BonusOutcome::UnknownPerformer: break;
  }
  return refuse(request, 404, "NG unknown performer");
}

http::Response Site::idleSnapshotUpload(const http::Request& request) {
  if (!http::isFormContentType(request.header("Content-Type"))) return refuse(request, 415, "form expected");
  auto form = http::decodeForm(request.body);
  if (!form) return refuse(request, 400, "malformed form: " + form.error().describe());
  // The client's file name serves only to carry the performer code. The file is saved under a name
  // the store builds from that number.
  const auto code = UploadStore::performerCodeOfSnapshotName(form->value("fileName"));
  if (!code || !state_.performer(*code)) return refuse(request, 400, "fileName must be up-<performer code>.jpg");
  auto jpeg = UploadStore::decodeJpeg(form->value("imageFile"));
  if (!jpeg) return refuse(request, 400, jpeg.error().describe());
  // The file is stored before the upload is recorded, and a failure to record does not change the
  // answer, since the picture itself is already in place.
  auto stored = uploads_.saveIdleSnapshot(*code, *jpeg);
  if (!stored) {
    log_("idle snapshot not stored: " + stored.error().describe());
    return http::Response::text(500, "NG\n");
  }
  (void)state_.recordUpload("idle", *code, *stored, static_cast<std::int64_t>(jpeg->size()), clock_());
  return http::Response::text(200, "OK");
}

// Answers "OK" (credited, also for a repeated receipt), "NG" (try again) or "INVALID".
http::Response Site::settlement(const http::Request& request) {
  if (request.body.size() > kMaxSettlementBody) return refuse(request, 413, "INVALID");
  const auto parsed = rt::text::parseJson(request.body);
  if (!parsed || !parsed->is_object()) return refuse(request, 400, "INVALID");
  const rt::text::Json& doc = *parsed;
  // Gives "" for a key that is missing or not a string, so the checks below fail in the ordinary
  // way instead of throwing on a wrong JSON type.
  auto text = [&](const char* key) {
    return doc.contains(key) && doc[key].is_string() ? doc[key].get<std::string>() : std::string();
  };
  if (text("ownerCode") != "16605" || text("appCode") != "GppAndroid" || !doc.contains("memberCode") ||
      !doc["memberCode"].is_number_integer())
    return refuse(request, 400, "INVALID");
  const std::string receipt = text("receipt"), signature = text("signature");
  if (settings_.storePublicKey.empty()) {
    log_("settlement refused: no store public key is configured (storePublicKey)");
    return http::Response::text(403, "INVALID");
  }
  // The signature covers the receipt's exact text, so that text is verified as it came and parsed
  // only afterwards. Parsing and writing it out again could change bytes and break the check.
  if (!verifyStoreSignature(settings_.storePublicKey, receipt, signature))
    return refuse(request, 403, "INVALID");
  const auto parsedPurchase = rt::text::parseJson(receipt);
  if (!parsedPurchase || !parsedPurchase->is_object()) return refuse(request, 400, "INVALID");
  const rt::text::Json& purchase = *parsedPurchase;
  // The points come from the catalogue entry for the signed product id; the request has no say in
  // the amount.
  const auto product =
      purchase.contains("productId") && purchase["productId"].is_string() ? storeProduct(purchase["productId"].get<std::string>())
                                                                           : std::nullopt;
  if (!product) return refuse(request, 400, "INVALID");
  std::string key;
  // The order id is preferred, and the purchase token stands in when it is missing or empty. The
  // choice must stay stable: if the same receipt ever gave a different key, settle() could not
  // recognise it as already granted.
  if (purchase.contains("orderId") && purchase["orderId"].is_string()) key = purchase["orderId"];
  if (key.empty() && purchase.contains("purchaseToken") && purchase["purchaseToken"].is_string())
    key = purchase["purchaseToken"];
  if (key.empty() || key.size() > 512) return refuse(request, 400, "INVALID");
  auto outcome = state_.settle(doc["memberCode"].get<std::int64_t>(), key, product->itemId, product->points, clock_());
  // A storage failure answers "NG", not "INVALID", so the client may try again. The repeat yields
  // the same key and therefore cannot be credited twice.
  if (!outcome) {
    log_("settlement not stored: " + outcome.error().describe());
    return http::Response::text(503, "NG");
  }
  // A receipt already granted to this member also answers "OK", so a client that lost the first
  // answer can finish its purchase.
  switch (*outcome) {
    case SettlementOutcome::Granted:
    case SettlementOutcome::AlreadyGranted: return http::Response::text(200, "OK");
    case SettlementOutcome::ReceiptOfAnotherMember: return refuse(request, 409, "INVALID");
    case SettlementOutcome::UnknownMember: break;
  }
  return refuse(request, 404, "INVALID");
}

http::Response Site::pushRegistration(const http::Request& request) {
  if (!http::isFormContentType(request.header("Content-Type"))) return refuse(request, 415, "form expected");
  auto form = http::decodeForm(request.body);
  if (!form) return refuse(request, 400, "malformed form: " + form.error().describe());
  const std::string kind = form->value("sex"), id = form->value("id"), pass = form->value("pass");
  const std::string terminal = form->value("terminal"), regId = form->value("regId");
  if (kind != "0" && kind != "1") return refuse(request, 400, "sex must be 0 or 1");
  if (terminal != "0" && terminal != "1") return refuse(request, 400, "terminal must be 0 or 1");
  if (regId.empty() || regId.size() > 512) return refuse(request, 400, "regId missing or too long");
  // `kind` was limited to "0" and "1" above, so everything but "1" is a member here. The role
  // decides which kind of account the credentials are checked against and is stored with the
  // registration.
  const Role role = kind == "1" ? Role::Performer : Role::Member;
  const bool known = role == Role::Performer ? state_.authenticatePerformer(id, pass).has_value()
                                             : state_.authenticateMember(id, pass).has_value();
  if (!known) return refuse(request, 401, "NG");
  if (auto s = state_.registerPush(role, id, terminal, regId, clock_()); !s) {
    log_("push registration not stored: " + s.error().describe());
    return http::Response::text(500, "NG\n");
  }
  return http::Response::text(200, "OK");
}

// "/inputs/<customer token>/tag/<tag>/", a "text/plain" batch of lines.
http::Response Site::logInput(const http::Request& request) {
  const std::string_view path = request.path;
  constexpr std::string_view prefix = "/inputs/";
  // Assumes a path that begins with the prefix, which is not checked here. In
  // "/inputs/abc/tag/app/" the search starts at 8 and finds 11, so the token is the 3 characters
  // from 8.
  const auto tagAt = path.find("/tag/", prefix.size());
  if (tagAt == std::string_view::npos || path.back() != '/') return refuse(request, 404, "no such log input");
  const auto token = path.substr(prefix.size(), tagAt - prefix.size());
  // Five characters for "/tag/" and one for the closing slash: in the 20-character example the
  // length is 20 - 11 - 6 = 3, giving "app". For "/inputs/abc/tag/" the subtraction wraps round,
  // substr returns an empty tag and isLogTag refuses it.
  const auto tag = path.substr(tagAt + 5, path.size() - tagAt - 6);
  if (!sameSecret(token, settings_.logCustomerToken)) return refuse(request, 403, "unknown customer token");
  if (!isLogTag(tag)) return refuse(request, 400, "malformed tag");
  if (request.body.size() > kMaxLogBody) return refuse(request, 413, "log batch too large");
  if (!rt::text::isUtf8(request.body)) return refuse(request, 400, "log batch is not UTF-8 text");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Takes LF and CRLF endings and drops empty lines: "a\r\n\nb" gives "a" and "b". Without a final
  // line feed the end becomes the body's size, and the step to `end + 1` then ends the loop.
  while (start < request.body.size()) {
    auto end = request.body.find('\n', start);
    if (end == std::string::npos) end = request.body.size();
    std::string line = request.body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLogLine) line.resize(kMaxLogLine);
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  if (auto s = state_.appendLogLines(std::string(tag), lines, clock_()); !s) {
    log_("log lines not stored: " + s.error().describe());
    return http::Response::text(500, "not stored\n");
  }
  return http::Response::text(200, "OK");
}

// Tries the stamp and profile prefixes in turn and takes any other path for an idle snapshot
// without checking it, so callers must route only these three kinds of path here.
http::Response Site::picture(const http::Request& request) {
  const std::string_view path = request.path;
  if (path.rfind(SitePaths::stampPictures, 0) == 0) {
    auto name = path.substr(std::string_view(SitePaths::stampPictures).size());
    // The extension is optional, so a stamp is found with or without ".png". A name that is
    // nothing but ".png" stays as it is.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".png") name.remove_suffix(4);
    const auto it = pictures_.stamps.find(name);
    if (it == pictures_.stamps.end()) return refuse(request, 404, "no such stamp");
    return http::Response::bytes("image/png", it->second);
  }
  if (path.rfind(SitePaths::profilePictures, 0) == 0) {
    const auto code = parseCode(path.substr(std::string_view(SitePaths::profilePictures).size()));
    // A malformed code is mapped to end(), so it shares the 404 of a code that has no picture.
    const auto it = code ? pictures_.profiles.find(*code) : pictures_.profiles.end();
    if (it == pictures_.profiles.end()) return refuse(request, 404, "no such picture");
    return http::Response::bytes("image/png", it->second);
  }
  // "/performer/idle/<code>.jpg": the latest idle snapshot.
  auto name = path.substr(std::string_view(SitePaths::idleSnapshotBase).size() + 1);
  if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") name.remove_suffix(4);
  // Only a parsed number goes on to the store, which builds the file name from it, so no text from
  // the path reaches the file system.
  const auto code = parseCode(name);
  const auto jpeg = code ? uploads_.idleSnapshot(*code) : std::nullopt;
  if (!jpeg) return refuse(request, 404, "no snapshot");
  return http::Response::bytes("image/jpeg", *jpeg);
}

}  // namespace svc::web
