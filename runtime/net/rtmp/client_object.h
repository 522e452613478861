#pragma once
// The object on which a peer's calls land: handlers installed by name. A call for a
// name without a handler is ignored with a debug line.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/amf0/value.h"

namespace rt::rtmp {

using Arguments = std::vector<amf0::Value>;

class ClientObject {
 public:
  using Handler = std::function<void(const Arguments& args)>;

  // `what` names the owner in debug lines ("connection", "shared object 1234").
  explicit ClientObject(std::string what) : what_(std::move(what)) {}

  void on(std::string name, Handler handler);
  void remove(std::string_view name);
  bool has(std::string_view name) const;

  // Runs the handler for `name`; false (and a debug line) when there is none.
  bool dispatch(const std::string& name, const Arguments& args) const;

 private:
  std::string what_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Builds an argument list from C++ values: args(16605, "text", true).
template <class... A>
Arguments args(A&&... values) {
  Arguments out;
  out.reserve(sizeof...(A));
  (out.emplace_back(std::forward<A>(values)), ...);
  return out;
}

}  // namespace rt::rtmp
