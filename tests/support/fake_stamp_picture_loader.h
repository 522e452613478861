#pragma once
// Stamp pictures for unit tests: records each load, and the test answers or fails it on
// the loop; a cancelled load is never answered.

#include <map>
#include <string>
#include <vector>

#include "app/chat/stamp_picture_loader.h"
#include "runtime/core/event_loop.h"

namespace testing_support {

class FakeStampPictureLoader final : public app::StampPictureLoader {
 public:
  explicit FakeStampPictureLoader(rt::EventLoop& loop) : loop_(loop) {}

  Ticket load(const std::string& address, Done done) override {
    addresses.push_back(address);
    open_[next_] = {address, std::move(done)};
    return next_++;
  }
  void cancel(Ticket ticket) override {
    if (open_.erase(ticket) != 0) ++cancelled;
  }

  // Answers the open load of `address` with a picture of that size (0: a failure).
  bool answer(const std::string& address, int side) {
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (it->second.address == address) {
        auto done = std::move(it->second.done);
        open_.erase(it);
        loop_.post([done = std::move(done), side] {
          if (side == 0) return done(rt::makeError("no picture"));
          rt::display::Image image{side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side * side), 0xFFFF0000u)};
          done(std::move(image));
        });
        return true;
      }
    return false;
  }
  std::size_t openCount() const { return open_.size(); }

  std::vector<std::string> addresses;
  int cancelled = 0;

 private:
  struct Open {
    std::string address;
    Done done;
  };
  rt::EventLoop& loop_;
  std::map<Ticket, Open> open_;
  Ticket next_ = 1;
};

}  // namespace testing_support
