#include "desktop/launch/hand_over_message.h"

#include "runtime/text/json.h"

namespace desk {
namespace {

constexpr std::size_t kLengthBytes = 4;

}  // namespace

std::string encodeHandOver(const std::vector<std::string>& args) {
  const std::string body = rt::text::writeJson(rt::text::Json(args));
  std::string message;
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>((n >> shift) & 0xFF);
  return message + body;
}

HandOverReader::State HandOverReader::fail(std::string message) {
  error_ = rt::makeError(std::move(message));
  buffer_.clear();
  return state_ = State::Failed;
}

HandOverReader::State HandOverReader::feed(std::string_view bytes) {
  if (state_ != State::NeedMore) return state_ == State::Done && !bytes.empty() ? fail("bytes after the message") : state_;
  buffer_.append(bytes);
  if (buffer_.size() < kLengthBytes) return state_;
  std::size_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
  if (length > kMaxHandOverBytes)
    return fail("hand-over of " + std::to_string(length) + " bytes, more than " + std::to_string(kMaxHandOverBytes));
  if (buffer_.size() < kLengthBytes + length) return state_;
  if (buffer_.size() > kLengthBytes + length) return fail("bytes after the message");
  auto doc = rt::text::parseJson(std::string_view(buffer_).substr(kLengthBytes));
  if (!doc) return fail("hand-over is not JSON: " + doc.error().describe());
  if (!doc->is_array()) return fail("hand-over is not an array");
  std::vector<std::string> args;
  for (const auto& item : *doc) {
    if (!item.is_string()) return fail("hand-over argument is not a text");
    args.push_back(item.get<std::string>());
  }
  args_ = std::move(args);
  buffer_.clear();
  return state_ = State::Done;
}

}  // namespace desk
