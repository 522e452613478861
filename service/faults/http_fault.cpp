/*
 * Turns a planned fault into a ready HTTP response. plannedHttpFault maps the request to a stage,
 * asks the plan for that stage's kind and hands it to faultAnswer; an empty result at either step
 * means the site answers as usual.
 */
#include "service/faults/http_fault.h"

namespace svc {

http::Response faultAnswer(FaultKind kind, std::string contentType) {
  http::Response r;
  switch (kind) {
    case FaultKind::Silent: r.delivery = http::Response::Delivery::Hold; break;
    case FaultKind::Close: r.delivery = http::Response::Delivery::Close; break;
    case FaultKind::ServerError: r = http::Response::text(500, "internal error\n"); break;
    // Status stays at its default 200, so only the body betrays the fault.
    case FaultKind::Garbage: r = http::Response::bytes(std::move(contentType), garbageBytes(512)); break;
  }
  return r;
}

}  // namespace svc

namespace svc {

std::optional<http::Response> plannedHttpFault(const FaultPlan& plan, const http::Request& request) {
  const auto stage = httpStageOf(request.method, request.path);
  if (!stage) return std::nullopt;
  const auto kind = plan.at(*stage);
  if (!kind) return std::nullopt;
  switch (*stage) {
    case FaultStage::UpdateDocument: return faultAnswer(*kind, "application/xml; charset=utf-8");
    case FaultStage::UrlSet: return faultAnswer(*kind, "application/json");
    case FaultStage::SitePages: return faultAnswer(*kind, "text/html; charset=utf-8");
    // The settlement lands here; the content type matters only for garbage.
    default: return faultAnswer(*kind, "text/plain; charset=utf-8");
  }
}

}  // namespace svc
