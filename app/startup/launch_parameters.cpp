/*
 * Turns the first launch argument into a typed launch. The text is percent-decoded, tried as a
 * notification when it has that marker, and otherwise, or when that fails, read as a browser
 * launch string whose form fields make up the login. Failures come back as an empty optional.
 */
#include "app/startup/launch_parameters.h"

#include <charconv>
#include <memory>

#include "app/resource/authentication_data.h"
#include "app/resource/user.h"
#include "runtime/core/debug_output.h"
#include "runtime/text/form_coding.h"
#include "runtime/text/percent_coding.h"

namespace app {
namespace {

constexpr std::string_view kBrowserMarker = "orvencast";
constexpr std::string_view kPushMarker = "notification:";

void reportInvokeError(const rt::Error& error) { rt::debugOut("invoke parameter error: " + error.describe()); }

// The whole text must be the number. from_chars accepts a leading minus but no plus sign or space,
// and reports a value too large for int as an error. "007" gives 7, while "12a" stops at the "a",
// misses the end check and gives nothing.
std::optional<int> decimalCode(const std::string& text) {
  int code = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return code;
}

}  // namespace

std::optional<ParsedLaunch> processInvokeParameter(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  auto decoded = rt::text::percentDecode(arguments.front());
  if (!decoded) {
    reportInvokeError(decoded.error());
    return std::nullopt;
  }
  // Android push launch.
  if (const auto at = decoded->find(kPushMarker); at != std::string::npos) {
    // Only the marker is cut out, so text in front of it stays: "abcnotification:{}" becomes
    // "abc{}", which is not JSON and is refused.
    std::string payload = *decoded;
    payload.erase(at, kPushMarker.size());
    auto notification = rt::text::parseJson(payload);
    if (notification && notification->is_object())
      return ParsedLaunch{std::string(ParsedLaunch::PUSH), std::move(*notification)};
    // A notification's data is an object; any other JSON value is no notification.
    reportInvokeError(notification ? rt::makeError("the notification is not a JSON object") : notification.error());
  }
  // A refused notification also arrives here, so a text with both markers can still become a
  // login.
  if (auto login = processBrowserInvokeParameter(*decoded))
    return ParsedLaunch{std::string(ParsedLaunch::LOGIN), std::move(*login)};
  return std::nullopt;
}

std::optional<ChatLoginData> processBrowserInvokeParameter(std::optional<std::string_view> text) {
  if (!text || text->find(kBrowserMarker) == std::string_view::npos) return std::nullopt;
  const auto questionMark = text->find('?');
  const std::string_view query = questionMark == std::string_view::npos ? *text : text->substr(questionMark + 1);
  auto fields = rt::text::decodeForm(query);
  if (!fields) {
    reportInvokeError(fields.error());
    return std::nullopt;
  }
  const std::string* mode = rt::text::findFormValue(*fields, "mode");
  const std::string* id = rt::text::findFormValue(*fields, "id");
  const std::string* pass = rt::text::findFormValue(*fields, "pass");
  const std::string* code = rt::text::findFormValue(*fields, "code");
  // This asks only whether the fields are there; an empty code is refused further down by
  // decimalCode.
  if (!mode || !id || !pass || !code) return std::nullopt;
  if (*mode != "m" && *mode != "p") return std::nullopt;
  // A code that is no number would start a chat with a performer nobody asked for.
  const auto performerCode = decimalCode(*code);
  if (!performerCode) {
    reportInvokeError(rt::makeError("code is not a decimal integer"));
    return std::nullopt;
  }
  // These two fields may be missing. Only the exact text "true" counts for p, so "1" or "TRUE"
  // gives false.
  const std::string* peep = rt::text::findFormValue(*fields, "p");
  const std::string* url = rt::text::findFormValue(*fields, "url");
  // The mode check above leaves "m" and "p", so anything but "m" is a performer here.
  auto auth = std::make_shared<const AuthenticationData>(*mode == "m" ? User::MEMBER : User::PERFORMER, *id, *pass);
  return ChatLoginData(std::move(auth), *performerCode, peep && *peep == "true",
                       url ? std::optional<std::string>(*url) : std::nullopt);
}

}  // namespace app
