/*
 * Collects log lines for the next batch, shedding the oldest to stay within the byte cap and
 * counting them until take() reports the count and starts again from zero.
 */
#include "app/utils/log_buffer.h"

namespace app {
namespace {

std::string dropNotice(std::size_t dropped) {
  return "\t[WARN]\tlog lines dropped\t" + std::to_string(dropped) + "\n";
}

// Cuts `line` to at most `limit` bytes (LF included) without splitting a UTF-8 character.
void cutToFit(std::string& line, std::size_t limit) {
  if (line.size() <= limit) return;
  std::size_t end = limit - 1;  // room for the LF
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  line += '\n';
}

}  // namespace

void LogBuffer::append(std::string line, rt::TimeMs at) {
  // The notice takes 27 bytes plus the digits of the count, at most 47 with 20 digits, so it fits
  // the 64 reserved.
  const std::size_t room = capBytes_ - kNoticeReserve;
  cutToFit(line, room);
  // The line itself fits `room` by now, so the loop ends at the latest with an empty queue.
  while (!lines_.empty() && lineBytes_ + line.size() > room) {
    lineBytes_ -= lines_.front().text.size();
    lines_.pop_front();
    ++dropped_;
  }
  lineBytes_ += line.size();
  lines_.push_back({std::move(line), at});
}

std::size_t LogBuffer::bytes() const { return lineBytes_ + (dropped_ > 0 ? dropNotice(dropped_).size() : 0); }

std::string LogBuffer::take() {
  std::string body = dropped_ > 0 ? dropNotice(dropped_) : std::string();
  body.reserve(body.size() + lineBytes_);
  for (const auto& line : lines_) body += line.text;
  lines_.clear();
  lineBytes_ = 0;
  dropped_ = 0;
  return body;
}

}  // namespace app
