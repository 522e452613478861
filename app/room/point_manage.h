#pragma once
// The member's point manager as a stay creates it: made at registration with the gateway
// connection, the member and performer codes and the balance, it asks at once for the
// purchase offers ("getBuyPointList") and whether a quick card purchase is offered
// ("isShowOneClickDialogue"). Failures leave them unset. The point panel reads it.
//
// checkSuggestPurchase names the purchase suggestion a falling balance earns: the lowest
// threshold of SUGGEST_POINT_LIST it crossed from above, or 300 once for a member who came
// in with fewer than 300 points. doOneClick sends one card purchase ("doOneClickRequest")
// at a time: while one is unanswered another is refused, so a purchase cannot be
// confirmed twice; its answer (or its failure) lets the next one go.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/gateway_operations.h"

namespace app {

class PointManage {
 public:
  static constexpr std::array<long long, 3> SUGGEST_POINT_LIST = {300, 500, 1000};

  PointManage(RemotingService& gateway, int memberCode, int performerCode, long long points);
  ~PointManage();
  PointManage(const PointManage&) = delete;
  PointManage& operator=(const PointManage&) = delete;

  int memberCode() const { return memberCode_; }
  int performerCode() const { return performerCode_; }
  long long points() const { return points_; }
  void setPoints(long long points) { points_ = points; }
  const std::optional<std::vector<gateway::BuyPointOffer>>& buyPoints() const { return buyPoints_; }
  std::optional<bool> isQuick() const { return isQuick_; }
  bool getQuick() const { return isQuick_.value_or(false); }

  // A threshold to suggest a purchase at, or 0.
  long long checkSuggestPurchase(long long newPoint, long long oldPoint);

  // Sends the card purchase of `point`; false (nothing sent) while another is unanswered.
  // The gateway's answer goes to `callback`; a failure calls nothing.
  bool doOneClick(int point, std::function<void(bool bought)> callback);
  bool oneClickPending() const { return oneClickPending_; }

 private:
  RemotingService& gateway_;
  int memberCode_;
  int performerCode_;
  long long points_;
  long long initPoint_;
  bool oneClickPending_ = false;
  std::optional<std::vector<gateway::BuyPointOffer>> buyPoints_;
  std::optional<bool> isQuick_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
