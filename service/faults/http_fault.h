#pragma once
// What an HTTP stage answers under an injected fault.

#include <optional>
#include <string>

#include "service/faults/fault_plan.h"
#include "service/http/message.h"

namespace svc {

// silent: held; close: closed; 500: "500 internal error"; garbage: 200 with bytes that are
// not the stage's format, under the content type it normally answers with.
http::Response faultAnswer(FaultKind kind, std::string contentType);

}  // namespace svc

namespace svc {

// The answer `plan` puts in place of the site's for `request`, when a fault is planned at
// its stage (the update document, the URL set, the pages, the settlement).
std::optional<http::Response> plannedHttpFault(const FaultPlan& plan, const http::Request& request);

}  // namespace svc
