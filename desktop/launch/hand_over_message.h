#pragma once
// The message a second start of the app sends to the running one: its arguments as a
// JSON array of texts behind a 4-byte big-endian length, answered by one ACK byte.
// The reader takes untrusted bytes from any local peer: the length is bounded, the
// body must be exactly an array of texts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace desk {

inline constexpr std::size_t kMaxHandOverBytes = 64 * 1024;
inline constexpr char kHandOverAck = '\x06';

std::string encodeHandOver(const std::vector<std::string>& args);

// Reads one message from bytes as they arrive.
class HandOverReader {
 public:
  enum class State { NeedMore, Done, Failed };

  State feed(std::string_view bytes);
  const std::vector<std::string>& args() const { return args_; }
  const rt::Error& error() const { return error_; }

 private:
  State fail(std::string message);

  std::string buffer_;
  State state_ = State::NeedMore;
  std::vector<std::string> args_;
  rt::Error error_;
};

}  // namespace desk
