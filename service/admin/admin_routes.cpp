/*
 * Answers the administrator's requests and carries them out on the rooms, the stored state, the
 * push hub and the fault plan. handle() checks the bearer token before it looks at the body,
 * decodes the form, then compares the path with one action after another; the longer actions have
 * methods of their own. Input that cannot be used gives 400, a target that does not exist 404, and
 * stored data that cannot be read 500. Listings are built whole in memory as one JSON object per
 * line. The object keeps references to the rooms, state, push hub and faults, so those must
 * outlive it.
 */
#include "service/admin/admin_routes.h"

#include <sodium.h>

#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "service/http/form.h"
#include "service/web/attribution_endpoint.h"
#include "service/web/site.h"

namespace svc {

namespace {

// A category names a kind of notice: lowercase letters, digits, "_" and "-".
bool isCategory(std::string_view text) {
  // The limit counts bytes, which are also characters here because only ASCII passes.
  // "daily_news-2" is accepted; "News" fails on its capital letter.
  return !text.empty() && text.size() <= AdminRoutes::kMaxPushCategoryBytes &&
         text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") == std::string_view::npos;
}

// A whole decimal number from `low` to `high` and nothing else.
std::optional<int> smallNumber(std::string_view text, int low, int high) {
  int value = 0;
  // from_chars stops at the first character that is no digit, so success alone is not enough:
  // "10x" gives 10 with `end` at the x and is refused by the end check. A number too large for an
  // int comes back as an error, not as a wrapped value.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// The lengths must be compared first, since sodium_memcmp reads the same number of bytes from both
// sides. It takes the same time wherever the bytes differ, which == does not promise.
bool sameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

http::Response AdminRoutes::handle(const http::Request& request) {
  // Logs the reason and also sends it to the caller, so a reason must not hold anything the log
  // should not keep.
  auto refuse = [&](int status, std::string reason) {
    log_(std::to_string(status) + " " + request.path + ": " + reason);
    return http::Response::text(status, reason + "\n");
  };
  const std::string authorization = request.header("Authorization");
  constexpr std::string_view bearer = "Bearer ";
  // The order of the tests counts. An empty token_ refuses everyone; without that test "Bearer "
  // with nothing after it would match. rfind from position 0 is a prefix test, and only after it
  // has passed is substr sure to start within the string.
  if (token_.empty() || authorization.rfind(bearer, 0) != 0 ||
      !sameSecret(std::string_view(authorization).substr(bearer.size()), token_))
    return refuse(401, "admin token missing or wrong");
  auto form = http::decodeForm(request.body);
  if (!form) return refuse(400, "malformed form: " + form.error().describe());

  if (request.path == "/admin/message") {
    const auto room = web::parseCode(form->value("room"));
    const std::string text = form->value("text");
    // A code that does not parse is a 400, while a well-formed code without a room on air is the
    // 404 below. The other room actions keep the same distinction.
    if (!room || text.empty()) return refuse(400, "room and text are required");
    if (!rooms_.sendSystemMessage(*room, text)) return refuse(404, "no such room on air");
    log_("admin: system message to room " + std::to_string(*room));
    return http::Response::text(200, "OK\n");
  }
  if (request.path == "/admin/ban") {
    const auto member = web::parseCode(form->value("member"));
    if (!member) return refuse(400, "member is required");
    if (!rooms_.banMember(*member)) return refuse(404, "no such member");
    log_("admin: member " + std::to_string(*member) + " banned");
    return http::Response::text(200, "OK\n");
  }
  if (request.path == "/admin/end") {
    const auto room = web::parseCode(form->value("room"));
    if (!room) return refuse(400, "room is required");
    if (!rooms_.endRoom(*room)) return refuse(404, "no such room on air");
    log_("admin: room " + std::to_string(*room) + " ended");
    return http::Response::text(200, "OK\n");
  }
  if (request.path == "/admin/chime") {
    const auto room = web::parseCode(form->value("room"));
    if (!room) return refuse(400, "room is required");
    if (!rooms_.ringChime(*room)) return refuse(404, "no such room on air");
    log_("admin: chime in room " + std::to_string(*room));
    return http::Response::text(200, "OK\n");
  }
  if (request.path == "/admin/push") return pushNotification(*form);
  if (request.path == "/admin/fault") return fault(*form);
  if (request.path == "/admin/fault/clear") {
    faults_.clear();
    log_("admin: every fault cleared");
    return http::Response::text(200, "OK\n");
  }
  if (request.path == "/admin/attribution") {
    auto records = state_.attributionRecords();
    if (!records) return refuse(500, "attribution reports unreadable: " + records.error().describe());
    std::string lines;
    for (const auto& record : *records) lines += web::attributionJsonLine(record) + "\n";
    return http::Response::bytes("application/x-ndjson", std::move(lines));
  }
  if (request.path == "/admin/reports") {
    auto reports = state_.reports();
    if (!reports) return refuse(500, "reports unreadable: " + reports.error().describe());
    std::string lines;
    // dump with indent -1 puts the whole object on one line, and line breaks inside strings are
    // escaped, so one line is always one report. The replace handler turns invalid UTF-8 into the
    // replacement character; by default dump would throw, and one bad string would cost the whole
    // listing. ordered_json keeps the keys in the order written here.
    for (const auto& r : *reports)
      lines += nlohmann::ordered_json{{"id", r.id},
                                      {"performerCode", r.performerCode},
                                      {"memberCode", r.memberCode},
                                      {"targetKind", r.targetKind},
                                      {"targetHandle", r.targetHandle},
                                      {"reportedAt", r.reportedAt}}
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
               "\n";
    return http::Response::bytes("application/x-ndjson", std::move(lines));
  }
  if (request.path == "/admin/stamp-card") return stampCard(*form);
  if (request.path == "/admin/stamp-bonuses") return stampBonuses();
  if (request.path == "/admin/diamonds") {
    auto credits = state_.diamondCredits();
    if (!credits) return refuse(500, "diamonds unreadable: " + credits.error().describe());
    std::string lines;
    for (const auto& c : *credits)
      lines += nlohmann::ordered_json{{"id", c.id},
                                      {"performerCode", c.performerCode},
                                      {"memberCode", c.memberCode},
                                      {"creditedAt", c.creditedAt}}
                   .dump() +
               "\n";
    return http::Response::bytes("application/x-ndjson", std::move(lines));
  }
  return refuse(404, "no such admin action");
}

// Checks all input before the hub is called, so a refused request has pushed nothing. The outcome
// then separates an unknown member (404) from a known one without devices (409).
http::Response AdminRoutes::pushNotification(const http::FormFields& form) {
  auto refuse = [&](int status, std::string reason) {
    log_(std::to_string(status) + " /admin/push: " + reason);
    return http::Response::text(status, reason + "\n");
  };
  const auto member = web::parseCode(form.value("member"));
  const std::string text = form.value("text");
  // Only a missing category gets the default. One that is empty is passed on as it is and fails
  // isCategory below.
  const std::string category = form.get("category").value_or(std::string(PushHub::kDefaultCategory));
  if (!member || text.empty()) return refuse(400, "member and text are required");
  // Counts bytes, not characters: 334 characters of three bytes each make 1002 bytes and are
  // refused.
  if (text.size() > kMaxPushTextBytes)
    return refuse(400, "text longer than " + std::to_string(kMaxPushTextBytes) + " bytes");
  if (!isCategory(category)) return refuse(400, "category must be 1 to 32 of a-z, 0-9, _ and -");
  auto outcome = push_.pushToMember(*member, text, category);
  if (!outcome) {
    // The error's details go to the log only; the caller gets the short text.
    log_("admin: push not sent: " + outcome.error().describe());
    return http::Response::text(500, "push not sent\n");
  }
  if (!outcome->memberKnown) return refuse(404, "no such member");
  if (outcome->devices == 0) return refuse(409, "no device registered for member " + std::to_string(*member));
  // `devices` and `delivered` can differ, and the answer is 200 even when nothing was handed over,
  // so the summary gives both: "2 device(s), 1 handed to a connected device".
  const std::string summary = std::to_string(outcome->devices) + " device(s), " +
                              std::to_string(outcome->delivered) + " handed to a connected device";
  log_("admin: push to member " + std::to_string(*member) + ": " + summary);
  return http::Response::text(200, "OK " + summary + "\n");
}

http::Response AdminRoutes::fault(const http::FormFields& form) {
  auto parsed = parseFault(form.value("stage"), form.value("kind"));
  if (!parsed) {
    log_("400 /admin/fault: " + parsed.error().message);
    return http::Response::text(400, parsed.error().message + "\n");
  }
  // A mid-stay fault strikes the connections that exist now and leaves nothing behind, so it must
  // branch off before faults_.set(), which refuses that stage. Striking no connection is still a
  // 200, with the count 0 in the text.
  if (parsed->stage == FaultStage::MidStay) {
    const int struck = rooms_.strikeMidStay(parsed->kind, parsed->performer);
    const std::string struckText = std::to_string(struck) + (parsed->performer ? " performer" : " member") + " connection(s)";
    log_("admin: " + describeFault(*parsed) + " on " + struckText);
    return http::Response::text(200, "OK " + struckText + "\n");
  }
  // Replaces an earlier fault of the same stage, operation and side; it then stays until it is
  // replaced or cleared.
  if (auto set = faults_.set(*parsed); !set) return http::Response::text(400, set.error().message + "\n");
  log_("admin: fault " + describeFault(*parsed));
  return http::Response::text(200, "OK\n");
}

http::Response AdminRoutes::stampCard(const http::FormFields& form) {
  auto refuse = [&](int status, std::string reason) {
    log_(std::to_string(status) + " /admin/stamp-card: " + reason);
    return http::Response::text(status, reason + "\n");
  };
  const std::string who = form.value("performer");
  // The ranges come from constants, but the messages below spell them out, so a change of
  // kCardSize or kLongestStampIntervalMinutes needs the texts changed too.
  const auto stamps = smallNumber(form.value("stamps"), 0, ServiceState::kCardSize);
  const auto minutes = smallNumber(form.value("interval"), 1, kLongestStampIntervalMinutes);
  if (who.empty()) return refuse(400, "performer is required");
  if (!stamps) return refuse(400, "stamps must be 0 to 10");
  if (!minutes) return refuse(400, "interval must be 1 to 1440 minutes");
  // The performer by her code, else by her login.
  std::optional<std::int64_t> code;
  // Text that parses as a code but belongs to no performer leaves `code` empty, so a login made of
  // digits is still found by the loop below. When both would match, the code wins, because the
  // loop does nothing once `code` is set.
  if (const auto byCode = web::parseCode(who); byCode && state_.performer(*byCode)) code = *byCode;
  for (const auto& p : state_.performers())
    if (!code && p.loginId == who) code = p.code;
  if (!code) return refuse(404, "no such performer");
  // The clock is read here once and passed in, as the moment from which the interval counts.
  if (auto s = state_.setStampCard(*code, *stamps, *minutes, clock_()); !s)
    return refuse(500, "stamp card not stored: " + s.error().describe());
  log_("admin: stamp card of performer " + std::to_string(*code) + " set to " + std::to_string(*stamps) +
       " stamps, every " + std::to_string(*minutes) + " min");
  return http::Response::text(200, "OK\n");
}

http::Response AdminRoutes::stampBonuses() {
  auto bonuses = state_.stampBonuses();
  if (!bonuses) {
    log_("500 /admin/stamp-bonuses: " + bonuses.error().describe());
    return http::Response::text(500, "stamp bonuses unreadable\n");
  }
  std::string lines;
  for (const auto& b : *bonuses)
    lines += nlohmann::ordered_json{{"id", b.id},
                                    {"performerCode", b.performerCode},
                                    {"points", b.points},
                                    {"grantedAt", b.grantedAt}}
                 .dump() +
             "\n";
  return http::Response::bytes("application/x-ndjson", std::move(lines));
}

}  // namespace svc
