// The chat line markup as other room clients and the server can send it: any handle, any
// text. Whatever comes in, links are only web addresses, stamps only well-formed names, and
// nothing grows past the limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/chat/chat_line_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // "handle\ntext"; a first byte of 'S' makes it a system line, whose templates carry links.
  const std::size_t split = input.find('\n');
  app::ChatLogEntry entry;
  entry.handle = split == std::string::npos ? std::string() : input.substr(0, split);
  entry.text = split == std::string::npos ? input : input.substr(split + 1);
  if (!input.empty() && input[0] == 'S') entry.handle = std::string(app::ChatLineMarkup::SYSTEM_HANDLE);
  const app::ChatLine line = app::ChatLineMarkup::parse(entry);
  if (line.handle.size() > app::ChatLineMarkup::kMaxHandleBytes * 6) __builtin_trap();
  for (const auto& piece : line.pieces) {
    if (piece.kind == app::ChatPiece::Kind::Link && !app::ChatLineMarkup::isWebAddress(piece.address)) __builtin_trap();
    if (piece.kind == app::ChatPiece::Kind::Stamp && !app::ChatLineMarkup::isStampName(piece.text)) __builtin_trap();
    if (piece.text.size() > app::ChatLineMarkup::kMaxTextBytes * 6) __builtin_trap();
  }
  return 0;
}
