/*
 * Builds the remoting calls and turns their loosely typed answers into typed records. Each call
 * function prefixes its operation name, pairs a reader with the caller's callbacks through
 * handlers(), and sends the owner code ahead of its own arguments. When a result arrives the
 * reader runs first and the callback gets what it returns, so a raw Value reaches callers only in
 * a fault. The readers keep no state between answers.
 */
#include "app/gateway_operations.h"

#include <algorithm>
#include <utility>

#include "app/resource/pelm_resources.h"

namespace app::gateway {

using rt::amf0::Value;

namespace {

// Adapts a typed result reader to the gateway's result handler; an empty callback
// leaves the result handler empty too, so the answer is dropped.
template <class Callback, class ReadFn>
rt::remoting::Handlers handlers(Callback onResult, ReadFn read, FaultHandler onFault, FailureHandler onFailed = {}) {
  rt::remoting::Handlers h;
  // The callback and the reader are held by value in the closure, because the answer comes after
  // this function has returned. Emptiness is tested here, before the move, so a set result handler
  // always has a callback to run.
  if (onResult) h.result = [onResult = std::move(onResult), read](const Value& result) { onResult(read(result)); };
  h.fault = std::move(onFault);
  h.failed = std::move(onFailed);
  return h;
}

bool readTrue(const Value& result) { return result.asBool(false); }

}  // namespace

std::string operationName(std::string_view operation) {
  // Nothing is put between the two parts, so any separator has to be the end of the prefix itself.
  std::string name(PelmResources::flashWrapper);
  name += operation;
  return name;
}

std::optional<PerformerStatus> readPerformerStatus(const Value& result) {
  // The missing status arrives through onResult as nullopt, not as a fault. Callers have to tell
  // it apart from a status whose fields merely hold their defaults.
  if (!result.hasProperties()) return std::nullopt;
  PerformerStatus s;
  s.performerHandle = result["performerHandle"].asString();
  s.status = static_cast<int>(result["status"].asInt());
  s.fcs = result["fcs"].asString();
  s.useDomain = result["useDomain"].asBool();
  s.domain = result["domain"].asString();
  s.suffixId = result["suffixId"].asString();
  s.useSSL = result["useSSL"].asBool();
  s.character = result["character"].asString();
  return s;
}

const std::vector<int>& OptionList::memberIds() {
  // Built on the first call and shared from then on, so the returned reference stays valid. These
  // are the ids of performerIds() plus 34.
  static const std::vector<int> ids = {1, 2, 4, 5, 9, 10, 15, 19, 21, 34};
  return ids;
}

const std::vector<int>& OptionList::performerIds() {
  static const std::vector<int> ids = {1, 2, 4, 5, 9, 10, 15, 19, 21};
  return ids;
}

OptionList::OptionList(std::vector<int> requestedIds, const Value& result) : ids_(std::move(requestedIds)) {
  // Read by position only as far as both the request and the result go.
  if (!result.isArray()) return;
  // With ids 1, 2, 4 and a result of two entries the count is 2: the texts for 1 and 2 are stored,
  // and getOption(4) finds its position beyond values_ and gives the empty text. ids_ keeps its
  // full length either way.
  const std::size_t count = std::min(ids_.size(), result.size());
  values_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values_.push_back(result[i].asString());
}

std::string OptionList::getOption(int id) const {
  // The position in ids_ is the index into values_, so the two must stay in the same order. If an
  // id was requested twice, its first position decides.
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return i < values_.size() ? values_[i] : std::string();
  return {};
}

std::optional<FcsAddress> readFcsAddress(const Value& result) {
  if (!result.hasProperties()) return std::nullopt;
  return FcsAddress{result["fcs"].asString(), result["suffixId"].asString()};
}

std::vector<std::string> readIllegalWords(const Value& result) {
  // Order and duplicates are kept as they came.
  std::vector<std::string> words;
  for (const Value& item : result.items())
    if (item.isString() && !item.text().empty()) words.push_back(item.text());
  return words;
}

std::vector<BuyPointOffer> readBuyPointList(const Value& result) {
  std::vector<BuyPointOffer> offers;
  for (const Value& item : result.items()) {
    if (!item.hasProperties()) continue;
    BuyPointOffer offer;
    offer.price = item["price"].asNumber();
    offer.point = item["point"].asNumber();
    // Set only when the type fits, so a missing id stays nullopt and does not turn into an empty
    // text; that difference marks a card purchase. The bonus likewise tells "none" from zero.
    if (item["id"].isString()) offer.id = item["id"].text();
    if (item["bonus"].isNumber()) offer.bonus = item["bonus"].asNumber();
    offers.push_back(std::move(offer));
  }
  return offers;
}

void getPerformerStatus(RemotingService& service, int performerCode,
                        std::function<void(std::optional<PerformerStatus>)> onResult, FaultHandler onFault,
                        FailureHandler onFailed) {
  service.call(operationName("getPerformerStatus"),
               handlers(std::move(onResult), readPerformerStatus, std::move(onFault), std::move(onFailed)),
               PelmResources::OWNER_CODE, performerCode);
}

void getPerformerOptionItems(RemotingService& service, int performerCode, std::vector<int> optionIds,
                             std::function<void(OptionList)> onResult, FaultHandler onFault, FailureHandler onFailed) {
  // The ids are copied for the request before the next line moves the vector into the reader; the
  // other way round the request would carry an empty list.
  std::vector<Value> ids(optionIds.begin(), optionIds.end());
  // The reader keeps the requested ids because the answer is matched to them by position alone.
  auto read = [optionIds = std::move(optionIds)](const Value& result) { return OptionList(optionIds, result); };
  service.call(operationName("getPerformerOptionItems"),
               handlers(std::move(onResult), std::move(read), std::move(onFault), std::move(onFailed)),
               PelmResources::OWNER_CODE, performerCode, Value::array(std::move(ids)));
}

void getFCS(RemotingService& service, std::function<void(std::optional<FcsAddress>)> onResult, FaultHandler onFault,
            FailureHandler onFailed) {
  service.call(operationName("getFCS"), handlers(std::move(onResult), readFcsAddress, std::move(onFault), std::move(onFailed)),
               PelmResources::OWNER_CODE);
}

void getIllegalWord(RemotingService& service, std::function<void(std::vector<std::string>)> onResult,
                    FaultHandler onFault) {
  // There is no failure callback here, so the failed handler stays empty and the caller's
  // callbacks do not hear of a call that did not complete. The three operations below work the
  // same way.
  service.call(operationName("getIllegalWord"), handlers(std::move(onResult), readIllegalWords, std::move(onFault)),
               PelmResources::OWNER_CODE);
}

void isShowOneClickDialogue(RemotingService& service, int memberCode, std::function<void(bool)> onResult,
                            FaultHandler onFault) {
  service.call(operationName("isShowOneClickDialogue"), handlers(std::move(onResult), readTrue, std::move(onFault)),
               PelmResources::OWNER_CODE, memberCode);
}

void getBuyPointList(RemotingService& service, int memberCode, std::function<void(std::vector<BuyPointOffer>)> onResult,
                     FaultHandler onFault) {
  service.call(operationName("getBuyPointList"), handlers(std::move(onResult), readBuyPointList, std::move(onFault)),
               PelmResources::OWNER_CODE, memberCode);
}

void doOneClickRequest(RemotingService& service, int memberCode, int performerCode, int points,
                       std::function<void(bool)> onResult, FaultHandler onFault) {
  // A false result can be a refusal or an answer of another type, and the caller cannot tell
  // which; a fault comes separately through onFault.
  service.call(operationName("doOneClickRequest"), handlers(std::move(onResult), readTrue, std::move(onFault)),
               PelmResources::OWNER_CODE, memberCode, performerCode, points);
}

}  // namespace app::gateway
