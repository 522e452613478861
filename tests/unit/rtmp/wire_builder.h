#pragma once
// Builds chunk-level RTMP bytes by hand, independently of the engine's writer, so the
// reader is checked against the wire layout itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace rtmp_test {

inline void put8(std::string& out, std::uint32_t v) { out.push_back(static_cast<char>(v & 0xff)); }
inline void put24(std::string& out, std::uint32_t v) {
  put8(out, v >> 16);
  put8(out, v >> 8);
  put8(out, v);
}
inline void put32(std::string& out, std::uint32_t v) {
  put8(out, v >> 24);
  put24(out, v);
}

inline std::string basicHeader(unsigned fmt, std::uint32_t csid) {
  std::string out;
  if (csid < 64) {
    put8(out, (fmt << 6) | csid);
  } else if (csid < 320) {
    put8(out, fmt << 6);
    put8(out, csid - 64);
  } else {
    put8(out, (fmt << 6) | 1);
    put8(out, (csid - 64) & 0xff);
    put8(out, (csid - 64) >> 8);
  }
  return out;
}

// Timestamp field: values from 0xFFFFFF on go into the extended field.
inline void putTimestampField(std::string& out, std::uint32_t ts) { put24(out, ts >= 0xFFFFFF ? 0xFFFFFF : ts); }
inline void putExtended(std::string& out, std::uint32_t ts) {
  if (ts >= 0xFFFFFF) put32(out, ts);
}

inline std::string type0(std::uint32_t csid, std::uint32_t ts, std::uint32_t length, std::uint8_t type,
                         std::uint32_t streamId) {
  std::string out = basicHeader(0, csid);
  putTimestampField(out, ts);
  put24(out, length);
  put8(out, type);
  put8(out, streamId);
  put8(out, streamId >> 8);
  put8(out, streamId >> 16);
  put8(out, streamId >> 24);
  putExtended(out, ts);
  return out;
}

inline std::string type1(std::uint32_t csid, std::uint32_t delta, std::uint32_t length, std::uint8_t type) {
  std::string out = basicHeader(1, csid);
  putTimestampField(out, delta);
  put24(out, length);
  put8(out, type);
  putExtended(out, delta);
  return out;
}

inline std::string type2(std::uint32_t csid, std::uint32_t delta) {
  std::string out = basicHeader(2, csid);
  putTimestampField(out, delta);
  putExtended(out, delta);
  return out;
}

// `extended`: the timestamp field of the stream's last header, repeated when it was extended.
inline std::string type3(std::uint32_t csid, std::uint32_t extended = 0) {
  std::string out = basicHeader(3, csid);
  putExtended(out, extended);
  return out;
}

inline std::string filler(std::size_t n, char seed = 'a') {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(seed + i % 23);
  return out;
}

// A control message of `type` on chunk stream 2, stream 0.
inline std::string control(int type, std::string body) {
  return type0(2, 0, static_cast<std::uint32_t>(body.size()), static_cast<std::uint8_t>(type), 0) + body;
}

inline std::string u32(std::uint32_t v) {
  std::string s;
  put32(s, v);
  return s;
}

inline std::string setChunkSize(std::uint32_t size) {
  std::string out = type0(2, 0, 4, 1, 0);
  put32(out, size);
  return out;
}

}  // namespace rtmp_test
