#pragma once
// Errors as values: parsers and protocol code return Result<T> instead of throwing,
// so nothing unwinds across the event loop.

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace rt {

struct Error {
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

  std::string message;
  std::size_t offset = kNoOffset;  // byte offset in the input, when the error is about bytes

  // "message" or "message at offset N".
  std::string describe() const {
    if (offset == kNoOffset) return message;
    return message + " at offset " + std::to_string(offset);
  }
};

inline Error makeError(std::string message, std::size_t offset = Error::kNoOffset) {
  return Error{std::move(message), offset};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Error& error() const { return std::get<1>(state_); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, Error> state_;
};

// Success or an error, for operations that return nothing.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace rt
