#pragma once
// The member's point manager as a stay creates it: made at registration with the gateway
// connection, the member and performer codes and the balance, it asks at once for the
// purchase offers ("getBuyPointList") and whether a quick card purchase is offered
// ("isShowOneClickDialogue"). Failures leave them unset. The point panel reads it.

#include <optional>
#include <vector>

#include "app/gateway_operations.h"

namespace app {

class PointManage {
 public:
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

 private:
  int memberCode_;
  int performerCode_;
  long long points_;
  std::optional<std::vector<gateway::BuyPointOffer>> buyPoints_;
  std::optional<bool> isQuick_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
