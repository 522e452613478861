#include "app/room/point_manage.h"

namespace app {

PointManage::PointManage(RemotingService& gateway, int memberCode, int performerCode, long long points)
    : memberCode_(memberCode), performerCode_(performerCode), points_(points) {
  std::weak_ptr<bool> alive = alive_;
  gateway::getBuyPointList(gateway, memberCode, [this, alive](std::vector<gateway::BuyPointOffer> offers) {
    if (alive.lock()) buyPoints_ = std::move(offers);
  });
  gateway::isShowOneClickDialogue(gateway, memberCode, [this, alive](bool quick) {
    if (alive.lock()) isQuick_ = quick;
  });
}

PointManage::~PointManage() { *alive_ = false; }

}  // namespace app
