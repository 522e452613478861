/*
 * Turns each value given to a log call into text through implicit constructors, and keeps only
 * that text or nothing. Optionals and shared pointers convert what they hold in the same way, so
 * an empty one at any depth ends as absent.
 */
#pragma once
// One argument of a log call: a text form, or absent (written as "(null)").

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace app {

template <class T>
concept HasToString = requires(const T& value) {
  { value.toString() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasDebugString = requires(const T& value) {
  { value.debugString() } -> std::convertible_to<std::string>;
};

class LogArgument {
 public:
  LogArgument(std::nullptr_t) {}
  LogArgument(std::nullopt_t) {}
  LogArgument(const char* text) {
    // A null pointer stays absent, while "" is present with an empty text.
    if (text) text_ = std::string(text);
  }
  LogArgument(std::string_view text) : text_(std::string(text)) {}
  LogArgument(const std::string& text) : text_(text) {}
  LogArgument(std::string&& text) : text_(std::move(text)) {}
  LogArgument(char c) : text_(std::string(1, c)) {}
  LogArgument(bool flag) : text_(flag ? "true" : "false") {}
  // Small integer types print as numbers: a std::uint8_t of 65 gives "65", whereas the char 'A'
  // gives "A".
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  LogArgument(T number) : text_(std::to_string(number)) {}
  LogArgument(double number);
  template <class T>
    requires HasToString<T>
  LogArgument(const T& value) : text_(value.toString()) {}
  // A type with both methods uses toString(); without the exclusion the two templates would be
  // ambiguous.
  template <class T>
    requires(HasDebugString<T> && !HasToString<T>)
  LogArgument(const T& value) : text_(value.debugString()) {}
  template <class T>
  LogArgument(const std::optional<T>& value) {
    if (value) text_ = LogArgument(*value).text_;
  }
  template <class T>
  LogArgument(const std::shared_ptr<T>& value) {
    if (value) text_ = LogArgument(*value).text_;
  }

  bool absent() const { return !text_; }
  // The text of the argument, "(null)" when absent.
  std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view("(null)"); }

 private:
  // Owned here, so text() returns a view that must not outlive the argument.
  std::optional<std::string> text_;
};

}  // namespace app
