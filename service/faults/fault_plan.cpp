/*
 * Translates fault names to and from their values, maps HTTP requests to stages and keeps the
 * planned faults. parseFault checks the text, FaultPlan::set stores the result, and at() tells
 * whether a stage is to break and how. A fault is identified by stage, operation and performer
 * flag together, and the plan holds at most one for each such combination. Mid-stay faults can be
 * parsed and described but are never stored.
 */
#include "service/faults/fault_plan.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "service/gateway/gateway.h"

namespace svc {

namespace {

struct StageName {
  FaultStage stage;
  std::string_view name;
  bool serverError;  // whether the stage has an error answer of its own
};

// FaultStage::GatewayOperation has no row: its name is the operation's own, kept in
// Fault::operation.
constexpr std::array<StageName, 11> kStages{{
    {FaultStage::UpdateDocument, "update", true},
    {FaultStage::UrlSet, "urlset", true},
    {FaultStage::SitePages, "pages", true},
    {FaultStage::Handshake, "handshake", false},
    {FaultStage::Connect, "connect", true},
    {FaultStage::Registration, "registration", false},
    {FaultStage::SharedObjectJoin, "join", false},
    {FaultStage::Play, "play", true},
    {FaultStage::Publish, "publish", true},
    {FaultStage::MidStay, "midstay", false},
    {FaultStage::Settlement, "settlement", true},
}};

constexpr std::array<std::pair<FaultKind, std::string_view>, 4> kKinds{{
    {FaultKind::Silent, "silent"},
    {FaultKind::Close, "close"},
    {FaultKind::ServerError, "500"},
    {FaultKind::Garbage, "garbage"},
}};

constexpr std::string_view kPerformerPrefix = "performer-";
constexpr std::array<FaultStage, 4> kPerformerStages{FaultStage::Connect, FaultStage::Registration, FaultStage::Publish,
                                                     FaultStage::MidStay};

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Tries the performer prefix first, then the table, then the gateway's operations.
// "performer-publish" is parsed again as "publish" and comes back with the performer flag set;
// "performer-play" is refused, as play is not among the performer's stages.
rt::Result<Fault> parseFault(std::string_view stage, std::string_view kind) {
  Fault fault;
  const auto k = std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& p) { return p.second == kind; });
  if (k == kKinds.end()) return rt::makeError("unknown fault kind \"" + std::string(kind) + "\" (silent, close, 500, garbage)");
  fault.kind = k->first;
  if (stage.starts_with(kPerformerPrefix)) {
    auto own = parseFault(stage.substr(kPerformerPrefix.size()), kind);
    if (!own || std::find(kPerformerStages.begin(), kPerformerStages.end(), own->stage) == kPerformerStages.end())
      return rt::makeError("unknown fault stage \"" + std::string(stage) +
                           "\" (a performer's stages: connect, registration, publish, midstay)");
    own->performer = true;
    return own;
  }
  const auto s = std::find_if(kStages.begin(), kStages.end(), [&](const StageName& n) { return n.name == stage; });
  if (s != kStages.end()) {
    // Checked here, so that a fault the stage could not act out is refused when it is asked for.
    if (fault.kind == FaultKind::ServerError && !s->serverError)
      return rt::makeError("the stage \"" + std::string(stage) + "\" has no error answer: use silent, close or garbage");
    fault.stage = s->stage;
    return fault;
  }
  if (std::find(Gateway::kOperations.begin(), Gateway::kOperations.end(), stage) == Gateway::kOperations.end())
    return rt::makeError("unknown fault stage \"" + std::string(stage) + "\"");
  fault.stage = FaultStage::GatewayOperation;
  fault.operation = std::string(stage);
  return fault;
}

// Gives the words parseFault takes, so a connect fault of kind Close for a performer reads
// "performer-connect close".
std::string describeFault(const Fault& fault) {
  std::string stage = fault.operation;
  for (const auto& s : kStages)
    if (s.stage == fault.stage && fault.stage != FaultStage::GatewayOperation) stage = s.name;
  if (fault.performer) stage = std::string(kPerformerPrefix) + stage;
  for (const auto& [kind, name] : kKinds)
    if (kind == fault.kind) return stage + " " + std::string(name);
  return stage;
}

// The settlement path also ends in ".do", so it must be tested before the general page rule or it
// would count as a page. Only that last rule looks at the method; a path that fits nothing has no
// stage.
std::optional<FaultStage> httpStageOf(std::string_view method, std::string_view path) {
  if (path == "/apk/updateQuon.xml") return FaultStage::UpdateDocument;
  if (path == "/apk/QuonURLSet.json") return FaultStage::UrlSet;
  if (path == "/pelm/_app/AndroidSettlement.do") return FaultStage::Settlement;
  if (method == "GET" && (path == "/" || endsWith(path, ".html") || endsWith(path, ".do"))) return FaultStage::SitePages;
  return std::nullopt;
}

std::string garbageBytes(std::size_t size) {
  // A fixed pattern, so that a run that fails can be run again alike.
  std::string bytes(size, '\0');
  // The seed must not be zero: these shifts and xors would turn zero into zero for ever.
  std::uint32_t x = 0x9E3779B9u;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x & 0xFF);
  }
  // 0xFF never occurs in valid UTF-8, so a reader that expects UTF-8 text meets an invalid byte at
  // the very start. The size test keeps an empty result from being written to.
  if (size > 0) bytes[0] = static_cast<char>(0xFF);
  return bytes;
}

rt::Status FaultPlan::set(Fault fault) {
  if (fault.stage == FaultStage::MidStay) return rt::makeError("a mid-stay fault acts at once and is not planned");
  // The old fault is removed first, so setting "play close" after "play silent" leaves only the
  // close. at() returns its first match and relies on there being no second.
  std::erase_if(faults_, [&](const Fault& f) { return f.stage == fault.stage && f.operation == fault.operation && f.performer == fault.performer;
  });
  faults_.push_back(std::move(fault));
  return {};
}

// All three parts must match exactly: a fault planned for performers does not touch members, nor
// the other way round.
std::optional<FaultKind> FaultPlan::at(FaultStage stage, std::string_view operation, bool performer) const {
  for (const auto& f : faults_)
    if (f.stage == stage && f.operation == operation && f.performer == performer) return f.kind;
  return std::nullopt;
}

}  // namespace svc
