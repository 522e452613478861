/*
 * Posts a credit request for one member and performer pair at each timer tick and tells the owner
 * when it succeeds. A request's id stays in open_ until its answer arrives, and onAnswer() lets
 * only a readable answer with success=1 through to the callback. Stopping the timer does not
 * cancel a request under way, so a credit can still arrive after a stop; only the destructor
 * cancels.
 */
#include "app/performer/dia_action.h"

#include <memory>

#include "app/performer/site_address.h"
#include "app/utils/external_logger.h"
#include "runtime/text/form_coding.h"

namespace app::performer {

// The timer counts milliseconds: a period of 1800 seconds becomes 1,800,000.
DiaAction::DiaAction(rt::EventLoop& loop, rt::http::Client& client, const DeploymentSettings& settings,
                     std::int64_t memberCode, std::int64_t performerCode)
    : client_(client),
      url_(siteUrl(settings.diamondHostOrWebHost(), DIAMOND_PATH)),
      memberCode_(memberCode),
      performerCode_(performerCode),
      timer_(loop, rt::TimeMs{settings.diamondPeriodSeconds} * 1000) {
  timer_.onTick = [this] { requestDiamond(); };
}

DiaAction::~DiaAction() {
  // The answer handlers capture this object, so none may run once it is gone.
  for (const auto id : open_) client_.cancel(id);
}

void DiaAction::startDiaTimer(Credited credited) {
  ExternalLogger::log("start dia timer");
  timer_.reset();
  timer_.start();
  // Read only when an answer comes, so a request sent before a restart reports to the new
  // callback.
  credited_ = std::move(credited);
}

void DiaAction::stopDiaTimer() { timer_.reset(); }

void DiaAction::requestDiamond() {
  ExternalLogger::log("add dia");
  auto body = rt::text::encodeForm(
      {{"performerCode", std::to_string(performerCode_)}, {"memberCode", std::to_string(memberCode_)}});
  // The handler needs the id that send() returns only later, hence the shared cell filled
  // afterwards. The answer must come after the insert below, or the id would stay in the set.
  const auto id = std::make_shared<rt::http::RequestId>(0);
  *id = client_.send(rt::http::post(url_, "application/x-www-form-urlencoded", std::move(body)),
                     [this, id](rt::Result<rt::http::Response> result) {
                       open_.erase(*id);
                       onAnswer(std::move(result));
                     });
  open_.insert(*id);
}

void DiaAction::onAnswer(rt::Result<rt::http::Response> result) {
  if (!result) {
    ExternalLogger::log("tavidia ioerror " + result.error().describe());
    return;
  }
  ExternalLogger::log("tavidia send status", result->status);
  if (!result->isSuccess()) {
    ExternalLogger::log("tavidia ioerror HTTP status " + std::to_string(result->status));
    return;
  }
  ExternalLogger::log("onget dia");
  if (result->body.empty()) return;
  const auto variables = rt::text::decodeForm(result->body);
  if (!variables) {
    ExternalLogger::error("Dia answer unreadable: " + variables.error().describe());
    return;
  }
  const std::string* success = rt::text::findFormValue(*variables, "success");
  ExternalLogger::error("Dia result: " + (success ? *success : std::string()));
  // Compared as text, so "true" or "01" credits nothing. The callback gets the whole undecoded
  // body.
  if (success && *success == "1" && credited_) credited_(result->body);
}

}  // namespace app::performer
