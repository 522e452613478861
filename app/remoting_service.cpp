/*
 * Wraps one gateway client: the constructor installs the status listener before binding the
 * address, and call hands each operation over unchanged.
 */
#include "app/remoting_service.h"

#include "runtime/core/debug_output.h"

namespace app {

RemotingService::RemotingService(rt::EventLoop& loop, rt::http::Client& http, std::string address)
    : client_(loop, http) {
  client_.onStatus = [](const rt::remoting::StatusEvent& event) {
    if (event.code == rt::remoting::kCallFailed) rt::debugOut(kCallFailedLine);
  };
  // A failed bind is only logged; construction still completes.
  if (!client_.connect(std::move(address))) rt::debugOut(kBindFailedLine);
}

void RemotingService::call(std::string name, rt::remoting::Handlers handlers, std::vector<rt::amf0::Value> arguments) {
  client_.call(std::move(name), std::move(handlers), std::move(arguments));
}

}  // namespace app
