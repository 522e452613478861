/*
 * Stores callables in a map and invokes them by name; the map's transparent comparison lets
 * lookups take a string view without building a string.
 */
#include "runtime/net/rtmp/client_object.h"

#include "runtime/core/debug_output.h"

namespace rt::rtmp {

// Installing under a name already present replaces the earlier handler.
void ClientObject::on(std::string name, Handler handler) { handlers_[std::move(name)] = std::move(handler); }

void ClientObject::remove(std::string_view name) {
  if (auto it = handlers_.find(name); it != handlers_.end()) handlers_.erase(it);
}

bool ClientObject::has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

bool ClientObject::dispatch(const std::string& name, const Arguments& args) const {
  auto it = handlers_.find(name);
  // An empty handler counts as missing here, although has() reports true for its name.
  if (it == handlers_.end() || !it->second) {
    debugOut("rtmp: no handler \"" + name + "\" on the " + what_ + "; ignored");
    return false;
  }
  // A copy, so a handler may replace or remove itself.
  const Handler handler = it->second;
  handler(args);
  return true;
}

}  // namespace rt::rtmp
