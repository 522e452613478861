#pragma once
// The gateway operations the app calls, each with its arguments in order (the owner
// code first) and its result read into a typed record. Every read is forgiving: a
// missing or mistyped field reads as its default, never as a failure.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/remoting_service.h"
#include "runtime/net/amf0/value.h"

namespace app::gateway {

using FaultHandler = std::function<void(const rt::amf0::Value& fault)>;
// The call did not complete (transport, HTTP status, unreadable answer); why, for a log line.
using FailureHandler = std::function<void(std::string_view why)>;

// The full name of an operation under the service prefix every operation uses.
std::string operationName(std::string_view operation);

struct PerformerStatus {
  std::string performerHandle;
  int status = 0;    // the performer state: OFFLINE 0, IDLE 1, CHAT 2, SHOT 3
  std::string fcs;   // media server address, may be empty
  bool useDomain = false;
  std::string domain;  // used instead of fcs when useDomain is true
  std::string suffixId;
  bool useSSL = false;
  std::string character;  // the performer's profile character text
};
// Null (or anything but an object) reads as no status.
std::optional<PerformerStatus> readPerformerStatus(const rt::amf0::Value& result);

// The answer to an option request, read by the position of each requested id.
class OptionList {
 public:
  static const std::vector<int>& memberIds();     // 1, 2, 4, 5, 9, 10, 15, 19, 21, 34
  static const std::vector<int>& performerIds();  // 1, 2, 4, 5, 9, 10, 15, 19, 21

  OptionList() = default;
  OptionList(std::vector<int> requestedIds, const rt::amf0::Value& result);

  // The text at the position of `id` among the requested ids; the empty text for an id
  // not requested, before any result, or where the result has no text at that position.
  std::string getOption(int id) const;
  const std::vector<int>& requestedIds() const { return ids_; }

 private:
  std::vector<int> ids_;
  std::vector<std::string> values_;
};

struct FcsAddress {
  std::string fcs;
  std::string suffixId;
};
std::optional<FcsAddress> readFcsAddress(const rt::amf0::Value& result);

// The forbidden words; entries that are not texts, or are empty, are left out.
std::vector<std::string> readIllegalWords(const rt::amf0::Value& result);

struct BuyPointOffer {
  double price = 0;  // yen
  double point = 0;
  std::optional<std::string> id;  // none: a card purchase
  std::optional<double> bonus;
};
// Entries that are not objects are left out.
std::vector<BuyPointOffer> readBuyPointList(const rt::amf0::Value& result);

void getPerformerStatus(RemotingService& service, int performerCode,
                        std::function<void(std::optional<PerformerStatus>)> onResult, FaultHandler onFault = {},
                        FailureHandler onFailed = {});
void getPerformerOptionItems(RemotingService& service, int performerCode, std::vector<int> optionIds,
                             std::function<void(OptionList)> onResult, FaultHandler onFault = {},
                             FailureHandler onFailed = {});
void getFCS(RemotingService& service, std::function<void(std::optional<FcsAddress>)> onResult,
            FaultHandler onFault = {}, FailureHandler onFailed = {});
void getIllegalWord(RemotingService& service, std::function<void(std::vector<std::string>)> onResult,
                    FaultHandler onFault = {});
// Whether a quick purchase by card is offered; anything but true reads as false.
void isShowOneClickDialogue(RemotingService& service, int memberCode, std::function<void(bool)> onResult,
                            FaultHandler onFault = {});
void getBuyPointList(RemotingService& service, int memberCode, std::function<void(std::vector<BuyPointOffer>)> onResult,
                     FaultHandler onFault = {});
// Whether the card purchase succeeded; anything but true reads as false.
void doOneClickRequest(RemotingService& service, int memberCode, int performerCode, int points,
                       std::function<void(bool)> onResult, FaultHandler onFault = {});

}  // namespace app::gateway
