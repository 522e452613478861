#pragma once
// An in-memory HTTP client for unit tests: records requests and lets the test answer
// them; answers are delivered through the event loop like a real client's.

#include <map>
#include <optional>

#include "runtime/net/http/http_client.h"

namespace testing_support {

// An answer of the server with this status and body.
inline rt::http::Response httpResponse(int status, std::string body) {
  rt::http::Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

class FakeHttpClient final : public rt::http::Client {
 public:
  explicit FakeHttpClient(rt::EventLoop& loop) : loop_(loop) {}

  struct Sent {
    rt::http::RequestId id;
    rt::http::Request request;
  };

  rt::http::RequestId send(rt::http::Request request, rt::http::Completion done) override {
    const auto id = nextId_++;
    sent_.push_back({id, request});
    open_.emplace(id, std::move(done));
    return id;
  }
  void cancel(rt::http::RequestId id) override { open_.erase(id); }

  const std::vector<Sent>& sent() const { return sent_; }
  std::size_t openCount() const { return open_.size(); }

  // Answers request `id` on the loop; returns false when it is not open.
  bool answer(rt::http::RequestId id, rt::Result<rt::http::Response> result) {
    auto it = open_.find(id);
    if (it == open_.end()) return false;
    auto done = std::move(it->second);
    open_.erase(it);
    loop_.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    return true;
  }
  bool answer(rt::http::RequestId id, int status, std::string body) {
    return answer(id, httpResponse(status, std::move(body)));
  }

 private:
  rt::EventLoop& loop_;
  rt::http::RequestId nextId_ = 1;
  std::vector<Sent> sent_;
  std::map<rt::http::RequestId, rt::http::Completion> open_;
};

}  // namespace testing_support
