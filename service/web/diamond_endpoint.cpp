/*
 * Decides whether one diamond credit request counts, and answers in form style. The codes are
 * parsed first, then the two-shot is confirmed through the callback, and only then is the state
 * asked to credit the pair.
 */
#include "service/web/diamond_endpoint.h"

#include "service/http/form.h"
#include "service/web/site.h"

namespace svc::web {

http::Response DiamondEndpoint::refuse(const http::Request& request, int status, std::string_view reason) {
  log_(std::to_string(status) + " " + request.method + " " + request.path + ": " + std::string(reason));
  return http::Response::text(status, std::string(reason) + "\n");
}

http::Response DiamondEndpoint::handle(const http::Request& request) {
  if (request.method != "POST") return refuse(request, 405, "use POST");
  if (!http::isFormContentType(request.header("Content-Type"))) return refuse(request, 415, "form expected");
  auto form = http::decodeForm(request.body);
  if (!form) return refuse(request, 400, "malformed form: " + form.error().describe());
  const auto performer = parseCode(form->value("performerCode"));
  const auto member = parseCode(form->value("memberCode"));
  // parseCode() gives nothing for a missing, non-numeric or zero code.
  if (!performer || !member) return refuse(request, 400, "success=0&reason=codes");
  const std::string pair = "performer " + std::to_string(*performer) + " and member " + std::to_string(*member);
  // Only a running two-shot earns diamonds: a late or forged request for a pair that is
  // not in one (or for codes nobody has) credits nothing.
  if (!inTwoShot_(*performer, *member)) {
    log_("diamond refused: " + pair + " are not in a two-shot");
    return http::Response::text(200, "success=0");
  }
  // The result has three outcomes: an error when storing failed, an empty value when the state
  // declined the credit, or the new total.
  auto total = state_.creditDiamond(*performer, *member, clock_(), minGapSeconds_);
  if (!total) {
    log_("diamond not stored: " + total.error().describe());
    return http::Response::text(500, "success=0");
  }
  // The first star opens the result, the second the optional inside; a declined credit is a normal
  // answer with status 200, not a server error.
  if (!*total) {
    log_("diamond refused: " + pair + " unknown or credited less than the gap ago");
    return http::Response::text(200, "success=0");
  }
  log_("diamond credited: " + pair + ", her total " + std::to_string(**total));
  return http::Response::text(200, "success=1&diamonds=" + std::to_string(**total));
}

}  // namespace svc::web
