#pragma once
// Faults an operator or a test injects into the service to break one stage of a member's
// journey on purpose: the stage where it acts and what happens there.
//
//   silent   the stage stops answering and holds the connection open
//   close    the connection is closed instead of answered
//   500      the protocol's error answer (HTTP 500, a refused connect, a failed play or publish)
//   garbage  the answer is replaced by bytes that are not the stage's format
//
// The plan holds at most one fault a stage (a gateway operation is a stage of its own);
// each place that serves a stage asks it with at(). "midstay" is not held: it acts once,
// at once, on every member's room connection. The room stages a performer goes through
// as well (connect, registration, publish, midstay) act on her side when named with
// "performer-" ("performer-connect close"), on the members' side otherwise.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace svc {

enum class FaultKind { Silent, Close, ServerError, Garbage };

enum class FaultStage {
  UpdateDocument,   // "update": GET /apk/updateQuon.xml
  UrlSet,           // "urlset": GET /apk/QuonURLSet.json
  SitePages,        // "pages": GET of "/" and of every .html and .do page
  GatewayOperation, // the operation's own name, e.g. "getPerformerStatus"
  Handshake,        // "handshake": the RTMP handshake
  Connect,          // "connect": the answer to the room connect
  Registration,     // "registration": the room's registration record after the accept
  SharedObjectJoin, // "join": joining the room's shared object
  Play,             // "play": playing a stream
  Publish,          // "publish": publishing a stream
  MidStay,          // "midstay": every member's room connection, now
  Settlement,       // "settlement": POST /pelm/_app/AndroidSettlement.do
};

struct Fault {
  FaultStage stage = FaultStage::UpdateDocument;
  std::string operation;  // the gateway operation's name; empty for every other stage
  FaultKind kind = FaultKind::Silent;
  bool performer = false;  // a room stage on the performer's connection instead of the members'

  bool operator==(const Fault&) const = default;
};

// "getPerformerStatus 500", "update silent", "join close": an unknown stage or kind, or a
// kind the stage has no meaning for (a 500 to a handshake), is an error naming it.
rt::Result<Fault> parseFault(std::string_view stage, std::string_view kind);
// The words parseFault reads: "update silent".
std::string describeFault(const Fault& fault);

// The stage an HTTP request of the site belongs to; nullopt for requests no fault touches
// (the admin endpoint among them, so that a fault can always be cleared) and for the
// gateway, which asks by operation.
std::optional<FaultStage> httpStageOf(std::string_view method, std::string_view path);

// Bytes that no reader of the service's formats takes: neither XML, JSON, a form, an AMF0
// packet nor an RTMP handshake or chunk (the first byte is 0xFF).
std::string garbageBytes(std::size_t size);

class FaultPlan {
 public:
  // Replaces the fault of that stage (and operation). A "midstay" fault is refused: it is
  // an act, not a plan.
  rt::Status set(Fault fault);
  void clear() { faults_.clear(); }
  // The kind planned at `stage` (for a gateway operation: at that operation), on the
  // members' side or the performer's.
  std::optional<FaultKind> at(FaultStage stage, std::string_view operation = {}, bool performer = false) const;
  const std::vector<Fault>& faults() const { return faults_; }

 private:
  std::vector<Fault> faults_;
};

}  // namespace svc
