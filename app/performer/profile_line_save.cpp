/*
 * Prepares the profile text, builds the GET that saves it and sorts the site's answer into three
 * outcomes; sending the request is left to the caller.
 */
#include "app/performer/profile_line_save.h"

#include "app/performer/site_address.h"
#include "app/chat/string_util.h"

namespace app::performer {

// Line breaks must go first: in "\n  abc" the break would otherwise shield the spaces from trim2.
std::string profileLineToSave(std::string_view fieldText) { return StringUtil::trim2(StringUtil::trim(fieldText)); }

rt::http::Request profileLineSaveRequest(const DeploymentSettings& settings, std::string_view id,
                                         std::string_view password, std::string_view character, std::int64_t d) {
  return rt::http::get(siteUrl(settings.webHost, PROFILE_LINE_SAVE_PATH,
                               {{"id", std::string(id)},
                                {"pass", std::string(password)},
                                {"character", std::string(character)},
                                {"d", std::to_string(d)}}));
}

ProfileLineAnswer readProfileLineAnswer(const rt::http::Response& response) {
  // Tested before the status, so a refused response without text is Nothing too.
  if (response.body.empty()) return ProfileLineAnswer::Nothing;
  // A refusal status never counts as saved, whatever its text.
  if (response.isSuccess() && response.body == "true") return ProfileLineAnswer::Saved;
  // The body is compared untrimmed, so "true" followed by a line break also ends here.
  return ProfileLineAnswer::NotSaved;
}

}  // namespace app::performer
