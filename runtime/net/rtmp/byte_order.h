/*
 * Reads and writes fixed-width integers byte by byte, so the results depend neither on the host's
 * byte order nor on alignment. The readers check no bounds: the caller must have the 2, 3 or 4
 * bytes at p.
 */
#pragma once
// Big-endian (network order) and little-endian integer access for the wire formats.

#include <cstdint>
#include <string>

namespace rt::rtmp::bytes {

inline std::uint32_t readU16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
inline std::uint32_t readU24(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}
// Widening p[0] first matters: as a plain int, a byte of 0x80 or more shifted by 24 would not fit.
inline std::uint32_t readU32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline std::uint32_t readU32le(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline const unsigned char* data(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The mask drops higher bits, which lets the wider writers pass shifted values unmasked.
inline void putU8(std::string& out, std::uint32_t v) { out.push_back(static_cast<char>(v & 0xff)); }
inline void putU16(std::string& out, std::uint32_t v) {
  putU8(out, v >> 8);
  putU8(out, v);
}
inline void putU24(std::string& out, std::uint32_t v) {
  putU8(out, v >> 16);
  putU8(out, v >> 8);
  putU8(out, v);
}
inline void putU32(std::string& out, std::uint32_t v) {
  putU8(out, v >> 24);
  putU8(out, v >> 16);
  putU8(out, v >> 8);
  putU8(out, v);
}
// Low byte first: 1 becomes 01 00 00 00, where putU32 gives 00 00 00 01.
inline void putU32le(std::string& out, std::uint32_t v) {
  putU8(out, v);
  putU8(out, v >> 8);
  putU8(out, v >> 16);
  putU8(out, v >> 24);
}

}  // namespace rt::rtmp::bytes
