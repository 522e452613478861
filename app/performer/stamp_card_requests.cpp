/*
 * Builds the stamp card's GET requests and turns responses into values, errors or refusals;
 * sending is left to the caller. State, add and clear share one path and differ only in their
 * flag, while the bonus goes to the gateway's host with a key. State and add answers pass a status
 * check, trimming and strict number parsing, whose errors carry a byte offset into the untrimmed
 * answer. The bonus reader returns no error: a failure becomes refusal text.
 */
#include "app/performer/stamp_card_requests.h"

#include <charconv>

#include "app/performer/site_address.h"
#include "app/chat/string_util.h"

namespace app::performer {
namespace {

constexpr int kLongestIntervalMinutes = 24 * 60;

rt::http::Request stampCheckRequest(const DeploymentSettings& settings, const char* flag, std::int64_t performerCode,
                                    std::int64_t d) {
  return rt::http::get(siteUrl(
      settings.webHost, STAMP_CHECK_PATH,
      {{"flag", flag}, {"performerCode", std::to_string(performerCode)}, {"d", std::to_string(d)}}));
}

// A whole decimal number in [low, high] that fills `text`; `at` is its offset in the answer.
rt::Result<int> wholeNumber(std::string_view text, std::size_t at, int low, int high, const char* what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "5x" parses as 5 and only the end
  // test rejects it, with the offset pointing at the "x". Leading spaces and "+" fail as well, and
  // so does a number too large for int.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return rt::makeError(std::string(what) + " is not a whole number",
                         at + static_cast<std::size_t>(end - text.data()));
  // A minus sign does parse, so negative numbers are turned away here, with the offset of the
  // number's start.
  if (value < low || value > high)
    return rt::makeError(std::string(what) + " out of range " + std::to_string(low) + ".." + std::to_string(high), at);
  return value;
}

// Both number readers run this first, so a well-formed "3,30" in a refused response is not taken
// as card data.
rt::Status answered(const rt::http::Response& response) {
  if (!response.isSuccess()) return rt::makeError("refused with status " + std::to_string(response.status));
  return {};
}

// Offset of the trimmed text inside the answer, so errors name the byte of the answer.
std::size_t leadingLineBreaks(std::string_view body) {
  std::size_t n = 0;
  while (n < body.size() && (body[n] == '\r' || body[n] == '\n')) ++n;
  return n;
}

}  // namespace

rt::http::Request stampStateRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d) {
  return stampCheckRequest(settings, "0", performerCode, d);
}

rt::http::Request stampAddRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d) {
  return stampCheckRequest(settings, "1", performerCode, d);
}

rt::http::Request stampClearRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d) {
  return stampCheckRequest(settings, "2", performerCode, d);
}

rt::http::Request stampBonusRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d) {
  return rt::http::get(siteUrl(settings.gatewayHost(), STAMP_BONUS_PATH,
                               {{"point", std::to_string(STAMP_BONUS_POINTS)},
                                {"key", settings.stampBonusKey},
                                {"performerCode", std::to_string(performerCode)},
                                {"d", std::to_string(d)}}));
}

rt::Result<StampCardState> readStampState(const rt::http::Response& response) {
  if (auto s = answered(response); !s) return s.error();
  // Counted on the raw body because trimming drops these bytes: in "\n3,30" at is 1 and the comma
  // sits at 1 of the trimmed text, so the minutes start at byte 1 + 1 + 1 = 3.
  const std::size_t at = leadingLineBreaks(response.body);
  const std::string text = StringUtil::trim(response.body);
  if (text.empty()) return rt::makeError("empty stamp card state");
  const auto comma = text.find(',');
  if (comma == std::string::npos) return rt::makeError("stamp card state has no \",\"", at + text.size());
  if (text.find(',', comma + 1) != std::string::npos)
    return rt::makeError("stamp card state has more than two parts", at + text.find(',', comma + 1));
  // The parts are views into text, which therefore has to outlive both parses.
  const std::string_view view = text;
  auto stamps = wholeNumber(view.substr(0, comma), at, 0, STAMP_CARD_SIZE, "stamp count");
  if (!stamps) return stamps.error();
  auto minutes = wholeNumber(view.substr(comma + 1), at + comma + 1, 1, kLongestIntervalMinutes, "stamp interval");
  if (!minutes) return minutes.error();
  // The text is kept beside the number because parsing loses its form: "05" gives 5 minutes but
  // stays "05" as intervalText.
  return StampCardState{*stamps, *minutes, text.substr(comma + 1)};
}

rt::Result<int> readStampAdd(const rt::http::Response& response) {
  if (auto s = answered(response); !s) return s.error();
  const std::string text = StringUtil::trim(response.body);
  if (text.empty()) return rt::makeError("empty stamp count");
  return wholeNumber(text, leadingLineBreaks(response.body), 0, STAMP_CARD_SIZE, "stamp count");
}

StampBonusAnswer readStampBonus(const rt::http::Response& response) {
  std::string text = StringUtil::trim(response.body);
  // The status is judged before emptiness; otherwise a failed response without a body would grant
  // the bonus. With status 500 and no text the refusal reads "refused with status 500".
  if (!response.isSuccess())
    return {false, text.empty() ? "refused with status " + std::to_string(response.status) : text};
  if (text.empty()) return {true, ""};
  return {false, text};
}

}  // namespace app::performer
