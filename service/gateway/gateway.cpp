/*
 * Decodes an AMF0 remoting packet, runs its messages in order and encodes one answer per message
 * into a single reply packet. handle deals with the packet as a whole and reports its defects as
 * HTTP errors, while call picks the operation by name and reports its defects as fault objects
 * inside a normal reply. Every operation runs checkArguments first, and only after that passes may
 * it index args or dereference integer() on them.
 */
#include "service/gateway/gateway.h"

#include <cmath>
#include <optional>

#include "runtime/net/remoting/packet.h"
#include "service/faults/fault_plan.h"
#include "service/faults/http_fault.h"
#include "service/web/catalogue.h"

namespace svc {

namespace {

using rt::amf0::Value;

// The trailing true marks the outcome as a fault, which handle turns into the "/onStatus" target.
Gateway::Outcome fault(std::string code, std::string description) {
  return {Value::object({{"code", Value(std::move(code))},
                         {"level", Value("error")},
                         {"description", Value(std::move(description))}}),
          true};
}

Gateway::Outcome badArguments(std::string description) { return fault("Server.BadArguments", std::move(description)); }

// An integral AMF0 number within the range of codes.
std::optional<std::int64_t> integer(const Value& v) {
  // AMF0 numbers are doubles, so 3.0 becomes 3 while 3.5, NaN and infinity give nothing. The bound
  // of 9.0e15 lies just under 2^53, where doubles still hold every integer exactly, and it keeps
  // the cast within int64 range.
  if (!v.isNumber()) return std::nullopt;
  const double d = v.asNumber();
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// The largest index, which no argument position reaches, so by default every argument has to be an
// integer.
constexpr std::size_t kNoArray = static_cast<std::size_t>(-1);

// Checks the argument count, the owner code that comes first in every operation, and that
// every other argument is an integer, but the one at `arrayAt`, which must be an array.
std::optional<Gateway::Outcome> checkArguments(const std::vector<Value>& args, std::size_t count,
                                               std::size_t arrayAt = kNoArray) {
  // The count has to be checked before args[0] is read.
  if (args.size() != count) return badArguments("expected " + std::to_string(count) + " arguments");
  const auto owner = integer(args[0]);
  if (!owner) return badArguments("owner code must be an integer");
  if (*owner != Gateway::kOwnerCode) return fault("Server.UnknownOwner", "unknown owner code");
  // Starts at 1 because the owner code is already checked. arrayAt counts from 0 and the message
  // from 1: with arrayAt 2, a number in that place gives "argument 3 must be an array".
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i == arrayAt ? !args[i].isArray() : !integer(args[i]))
      return badArguments("argument " + std::to_string(i + 1) + (i == arrayAt ? " must be an array" : " must be an integer"));
  }
  return std::nullopt;
}

}  // namespace

// A target shorter than the prefix simply fails the comparison, since substr from 0 clips instead
// of throwing. A new operation needs a branch here as well as its entry in kOperations, which this
// chain does not read.
Gateway::Outcome Gateway::call(std::string_view operation, const std::vector<Value>& args) {
  if (operation.substr(0, kPrefix.size()) != kPrefix) return fault("Server.ResourceNotFound", "unknown service");
  const auto name = operation.substr(kPrefix.size());
  if (name == "getPerformerStatus") return performerStatus(args);
  if (name == "getPerformerOptionItems") return performerOptionItems(args);
  if (name == "getFCS") return fcs(args);
  if (name == "getIllegalWord") return illegalWords(args);
  if (name == "isShowOneClickDialogue") return showOneClickDialogue(args);
  if (name == "getBuyPointList") return buyPointList(args);
  if (name == "doOneClickRequest") return oneClickRequest(args);
  return fault("Server.ResourceNotFound", "unknown operation " + std::string(name));
}

Gateway::Outcome Gateway::performerStatus(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 2)) return *bad;
  const auto p = state_.performer(*integer(args[1]));
  // An unknown performer is answered with a null result, not a fault, unlike in
  // performerOptionItems.
  if (!p) return {Value::null()};
  const std::string server = address(media_.rtmpsPort);
  return {Value::object({{"performerHandle", Value(p->handle)},
                         {"status", Value(static_cast<int>(p->status))},
                         {"fcs", Value(server)},
                         {"useDomain", Value(false)},
                         {"domain", Value(server)},
                         {"suffixId", Value(media_.suffixId)},
                         {"useSSL", Value(true)},
                         {"character", Value(p->character)}})};
}

Gateway::Outcome Gateway::performerOptionItems(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 3, 2)) return *bad;
  const auto code = integer(args[1]);
  // checkArguments has only established that this is an array, so its length and its elements are
  // checked here. 64 ids pass, 65 do not.
  if (args[2].size() > 64) return badArguments("too many option ids");
  std::vector<std::int64_t> ids;
  for (const auto& id : args[2].items()) {
    const auto n = integer(id);
    if (!n) return badArguments("option ids must be integers");
    ids.push_back(*n);
  }
  if (!state_.performer(*code)) return fault("Server.UnknownPerformer", "unknown performer");
  std::vector<Value> values;
  for (auto& v : state_.optionValues(*code, ids)) values.emplace_back(std::move(v));
  return {Value::array(std::move(values))};
}

Gateway::Outcome Gateway::fcs(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 1)) return *bad;
  // The performer's connection is plain RTMP only where the service allows it.
  const int port = media_.allowPlainRtmp ? media_.rtmpPort : media_.rtmpsPort;
  return {Value::object({{"fcs", Value(address(port))}, {"suffixId", Value(media_.suffixId)}})};
}

Gateway::Outcome Gateway::illegalWords(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 1)) return *bad;
  std::vector<Value> words;
  for (auto& w : state_.illegalWords()) words.emplace_back(std::move(w));
  return {Value::array(std::move(words))};
}

Gateway::Outcome Gateway::showOneClickDialogue(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 2)) return *bad;
  const auto m = state_.member(*integer(args[1]));
  // An unknown member gets false, not a fault; has_value() comes first so that m is not
  // dereferenced when empty.
  return {Value(m.has_value() && m->oneClickAllowed && !m->banned)};
}

Gateway::Outcome Gateway::buyPointList(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 2)) return *bad;
  if (!state_.member(*integer(args[1]))) return fault("Server.UnknownMember", "unknown member");
  std::vector<Value> offers;
  for (const auto& o : web::cardOffers()) {
    Value offer = Value::object({{"price", Value(o.yen)}, {"point", Value(o.points)}, {"id", Value::null()}});
    // The bonus key is left out altogether when there is none, rather than sent as 0.
    if (o.bonus > 0) offer.set("bonus", Value(o.bonus));
    offers.push_back(std::move(offer));
  }
  return {Value::array(std::move(offers))};
}

Gateway::Outcome Gateway::oneClickRequest(const std::vector<Value>& args) {
  if (auto bad = checkArguments(args, 4)) return *bad;
  const auto member = *integer(args[1]), performer = *integer(args[2]), points = *integer(args[3]);
  // A purchase is made from a performer's room: an unknown performer buys nothing.
  if (!state_.performer(performer)) return {Value(false)};
  // Only the offered amounts can be bought; the bonus comes with them.
  for (const auto& o : web::cardOffers()) {
    // The request names the points without the bonus. For an offer of 100 points with a bonus of
    // 10, asking for 100 passes 110 to the purchase, while asking for 110 matches only if another
    // offer has exactly 110 points.
    if (o.points != points) continue;
    auto bought = state_.oneClickPurchase(member, performer, o.points + o.bonus, clock_());
    // An empty result means the purchase could not be stored and becomes a fault; a stored answer
    // of false is passed on as an ordinary result.
    if (!bought) return fault("Server.Unavailable", "purchase not stored");
    return {Value(*bought)};
  }
  return {Value(false)};
}

http::Response Gateway::handle(const http::Request& request) {
  auto packet = rt::remoting::decodePacket(request.body);
  if (!packet) return http::Response::text(400, "malformed remoting packet: " + packet.error().describe() + "\n");
  if (packet->messages.empty() || packet->messages.size() > kMaxMessages)
    return http::Response::text(400, "a remoting packet holds 1 to 16 messages\n");
  // Faults are looked up for the whole packet before any operation runs, so a faulted request
  // changes no state. The first message with a planned fault decides the answer to the entire
  // packet, even if other messages in it have none.
  if (faults_)
    for (const auto& message : packet->messages)
      if (message.target.rfind(kPrefix, 0) == 0)
        if (auto kind = faults_->at(FaultStage::GatewayOperation, std::string_view(message.target).substr(kPrefix.size())))
          return faultAnswer(*kind, "application/x-amf");
  rt::remoting::Packet answer;
  // The reply repeats the request's packet version.
  answer.version = packet->version;
  for (const auto& message : packet->messages) {
    // A request names where its answer goes as "/N"; anything else cannot be answered.
    if (message.response.empty() || message.response.front() != '/' || message.response.size() > 16)
      return http::Response::text(400, "remoting message without a response URI\n");
    const Outcome outcome =
        message.body.isArray() ? call(message.target, message.body.items()) : badArguments("arguments must be an array");
    // The suffix tells the client which handler takes the answer: a request with response "/1" is
    // answered to "/1/onResult", or to "/1/onStatus" on a fault.
    answer.messages.push_back({message.response + (outcome.fault ? "/onStatus" : "/onResult"), "null", outcome.body});
  }
  auto bytes = rt::remoting::encodePacket(answer);
  if (!bytes) return http::Response::text(500, "answer not encodable\n");
  return http::Response::bytes("application/x-amf", std::move(*bytes));
}

}  // namespace svc
