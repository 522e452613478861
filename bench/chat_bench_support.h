#pragma once
// What the chat display's benchmarks share: stamp pictures answered on the loop's next turn
// from memory, as a warm HTTP cache would, and the process's resident memory.

#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

#include "app/chat/stamp_picture_loader.h"
#include "runtime/core/event_loop.h"

class MemoryStampLoader final : public app::StampPictureLoader {
 public:
  explicit MemoryStampLoader(rt::EventLoop& loop) : loop_(loop) {}
  Ticket load(const std::string&, Done done) override {
    const Ticket t = next_++;
    open_[t] = std::move(done);
    loop_.post([this, t] {
      if (auto it = open_.find(t); it != open_.end()) {
        auto d = std::move(it->second);
        open_.erase(it);
        d(rt::display::Image{352, 352, std::vector<std::uint32_t>(352 * 352, 0xFFE8507Au)});
      }
    });
    return t;
  }
  void cancel(Ticket t) override { open_.erase(t); }

 private:
  rt::EventLoop& loop_;
  std::map<Ticket, Done> open_;
  Ticket next_ = 1;
};

inline std::size_t residentKb() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}
