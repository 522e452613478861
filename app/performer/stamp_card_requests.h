#pragma once
// The event stamp card's site requests and the reading of their answers. The site holds
// the number of stamps earned; the app asks for it (state), adds one when a countdown
// ends (add), empties the card after the bonus (clear) and claims the bonus (bonus).

#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "runtime/core/result.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

inline constexpr std::string_view STAMP_CHECK_PATH = "/common/stamp/check.php";
inline constexpr std::string_view STAMP_BONUS_PATH = "/pelm/fss/16605/increase_performerpoint";
inline constexpr int STAMP_CARD_SIZE = 10;
inline constexpr int STAMP_BONUS_POINTS = 100;
inline constexpr std::int64_t STAMP_D_BOUND = 10000;

// GETs on the web host, query flag (0 state, 1 add, 2 clear), performerCode, d.
rt::http::Request stampStateRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d);
rt::http::Request stampAddRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d);
rt::http::Request stampClearRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d);
// GET on the gateway's host, query point=100, key (the settings' stampBonusKey),
// performerCode, d.
rt::http::Request stampBonusRequest(const DeploymentSettings& settings, std::int64_t performerCode, std::int64_t d);

struct StampCardState {
  int stamps = 0;           // 0 to STAMP_CARD_SIZE
  int intervalMinutes = 0;  // 1 to 1440 (a day)
  std::string intervalText; // the interval as the site wrote it, shown on the rule panel

  bool operator==(const StampCardState&) const = default;
};

// "N,M" (surrounding line breaks ignored): exactly two parts, N stamps in [0, 10] and M
// minutes in [1, 1440]; a card with more marks than it has, or a countdown of no time,
// cannot be shown. Anything else, an empty answer or a refusal status is an error:
// no card is shown.
rt::Result<StampCardState> readStampState(const rt::http::Response& response);

// The new number of stamps, in [0, 10], surrounding line breaks ignored.
rt::Result<int> readStampAdd(const rt::http::Response& response);

// An empty answer grants the bonus; any other text (after trimming line breaks) is the
// site's refusal, and so is a refusal status whatever the text.
struct StampBonusAnswer {
  bool granted = false;
  std::string refusal;

  bool operator==(const StampBonusAnswer&) const = default;
};
StampBonusAnswer readStampBonus(const rt::http::Response& response);

}  // namespace app::performer
