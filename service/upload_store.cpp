/*
 * Checks uploaded pictures and keeps them as files below one root directory, idle snapshots in
 * "idle" and member photos in "photos". Callers decode and check the picture first and then save
 * the resulting bytes, because the save methods do not look at the content again. Both saves go
 * through one atomic write, so a reader finds either the old file or the complete new one.
 */
#include "service/upload_store.h"

#include "runtime/text/base64.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace svc {

namespace fs = std::filesystem;

rt::Result<std::string> UploadStore::decodeJpeg(std::string_view base64) {
  // Refuses oversized text before decoding it: 2796200 characters for 2 MiB, plus 65536 + 16 for
  // line breaks and padding, makes 2861752. Text of that length without breaks could still decode
  // to about 2146314 bytes, hence the exact check afterwards.
  if (base64.size() > kMaxJpegBytes / 3 * 4 + kMaxJpegBytes / 32 + 16) return rt::makeError("picture too large");
  auto decoded = rt::text::base64Decode(base64);
  if (!decoded) return rt::makeError("picture is not Base64 text: " + decoded.error().message, decoded.error().offset);
  std::string bytes = std::move(*decoded);
  if (bytes.size() > kMaxJpegBytes) return rt::makeError("picture too large");
  // A JPEG starts with SOI and ends with EOI.
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xff || static_cast<unsigned char>(bytes[1]) != 0xd8 ||
      static_cast<unsigned char>(bytes[bytes.size() - 2]) != 0xff ||
      static_cast<unsigned char>(bytes[bytes.size() - 1]) != 0xd9)
    return rt::makeError("picture is not a JPEG");
  return bytes;
}

std::optional<std::int64_t> UploadStore::performerCodeOfSnapshotName(std::string_view name) {
  constexpr std::string_view prefix = "up-", suffix = ".jpg";
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, 3) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return std::nullopt;
  const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Nine digits at most keep the sum below from overflowing, and barring a leading zero gives each
  // code a single spelling and rules out code 0. For "up-123.jpg" the digits are "123".
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
  std::int64_t code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  return code;
}

std::string UploadStore::idleSnapshotName(std::int64_t performerCode) {
  return "performer-" + std::to_string(performerCode) + ".jpg";
}

rt::Status UploadStore::writeAtomically(const std::string& dir, const std::string& name, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return rt::makeError("cannot create " + dir + ": " + ec.message());
  const std::string target = dir + "/" + name;
  // The temporary file lies in the target's directory so that rename() stays within one file
  // system. Its name is fixed per target, so two writes to the same target must not overlap.
  const std::string temp = target + ".part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return rt::makeError("cannot write " + temp + ": " + std::strerror(errno));
  std::size_t done = 0;
  // write() may take only part of the bytes or be interrupted by a signal, so it is repeated from
  // where it stopped.
  while (done < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return rt::makeError("cannot write " + temp);
    }
    done += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // The bytes are synced before the rename, so the final name is not given to content that failed
  // to reach the disk.
  if (!synced || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return rt::makeError("cannot store " + target);
  }
  return {};
}

rt::Result<std::string> UploadStore::saveIdleSnapshot(std::int64_t performerCode, std::string_view jpeg) {
  const std::string name = idleSnapshotName(performerCode);
  if (auto s = writeAtomically(root_ + "/idle", name, jpeg); !s) return s.error();
  return name;
}

rt::Result<std::string> UploadStore::saveMemberPhoto(std::int64_t memberCode, std::string_view jpeg, std::int64_t now) {
  // Eight random bytes become 16 hex digits, plus the closing zero in `hex`; they keep two photos
  // of one member in the same second apart.
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  const std::string name = "member-" + std::to_string(memberCode) + "-" + std::to_string(now) + "-" + hex + ".jpg";
  if (auto s = writeAtomically(root_ + "/photos", name, jpeg); !s) return s.error();
  return name;
}

std::optional<std::string> UploadStore::idleSnapshot(std::int64_t performerCode) const {
  std::ifstream in(root_ + "/idle/" + idleSnapshotName(performerCode), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace svc
