#pragma once
// Saving the performer's one-line profile text (`character`) on the web host, and the
// reading of its answer.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

inline constexpr std::string_view PROFILE_LINE_SAVE_PATH = "/account/performer/profile_utf8.save";
inline constexpr std::int64_t PROFILE_LINE_SAVE_D_BOUND = 10000;

// The text as it is sent: without leading and trailing line breaks, then without leading
// spaces and ideographic spaces. Empty means nothing is sent.
std::string profileLineToSave(std::string_view fieldText);

// GET with the query keys in order id, pass, character, d; every value percent-encoded as
// UTF-8, so "&" and "=" reach the site inside the value.
rt::http::Request profileLineSaveRequest(const DeploymentSettings& settings, std::string_view id,
                                         std::string_view password, std::string_view character, std::int64_t d);

enum class ProfileLineAnswer {
  Nothing,   // an empty answer: nothing further happens
  Saved,     // "true" with a success status
  NotSaved,  // any other non-empty answer
};
ProfileLineAnswer readProfileLineAnswer(const rt::http::Response& response);

}  // namespace app::performer
