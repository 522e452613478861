#pragma once
// The answer of a confirmation, carried back to its caller: one handler per outcome key.
// A handler runs at most once; `exec` of a key without one does nothing.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace app {

class SimplePromise {
 public:
  using Handler = std::function<void()>;

  // Stores the handler for `key`, replacing an earlier one.
  void then(std::string key, Handler handler) { handlers_[std::move(key)] = std::move(handler); }

  // Runs the handler stored for `key` and forgets it.
  void exec(std::string_view key) {
    const auto it = handlers_.find(key);
    if (it == handlers_.end()) return;
    // Forgotten before it runs, so a handler that stores a new one for its key keeps it.
    Handler handler = std::move(it->second);
    handlers_.erase(it);
    if (handler) handler();
  }

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace app
