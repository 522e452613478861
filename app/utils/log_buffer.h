#pragma once
// The remote log's batch: whole lines in arrival order, never more than `capBytes`.
// When a new line would pass the cap, the oldest lines are dropped, and the next batch
// starts with one line that says how many were lost.

#include <cstddef>
#include <deque>
#include <string>

#include "runtime/core/event_loop.h"

namespace app {

class LogBuffer {
 public:
  // Room kept for the drop notice.
  static constexpr std::size_t kNoticeReserve = 64;

  explicit LogBuffer(std::size_t capBytes) : capBytes_(capBytes) {}

  // Appends one line (ending in LF). A line longer than the cap allows is cut at a
  // character boundary and still ends in LF.
  void append(std::string line, rt::TimeMs at);

  bool empty() const { return lines_.empty() && dropped_ == 0; }
  // Bytes the next batch would have, notice included.
  std::size_t bytes() const;
  // Arrival time of the oldest line held (meaningless when empty).
  rt::TimeMs oldestAt() const { return lines_.empty() ? 0 : lines_.front().at; }
  std::size_t droppedLines() const { return dropped_; }

  // The batch body (notice first, then the lines), leaving the buffer empty.
  std::string take();

 private:
  struct Line {
    std::string text;
    rt::TimeMs at;
  };

  std::size_t capBytes_;
  std::deque<Line> lines_;
  std::size_t lineBytes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace app
