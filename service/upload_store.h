#pragma once
// Files uploaded by the app and the pages. The server names every file itself from
// numbers it has checked; no part of a client's file name ever reaches the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace svc {

class UploadStore {
 public:
  explicit UploadStore(std::string rootDir) : root_(std::move(rootDir)) {}

  static constexpr std::size_t kMaxJpegBytes = 2 * 1024 * 1024;

  // Decodes Base64 (line breaks allowed) and checks that the bytes are one JPEG.
  static rt::Result<std::string> decodeJpeg(std::string_view base64);
  // The performer code in an idle snapshot's name "up-<code>.jpg", else nothing.
  static std::optional<std::int64_t> performerCodeOfSnapshotName(std::string_view fileName);

  // Replaces the performer's latest idle snapshot; returns the stored file's name.
  rt::Result<std::string> saveIdleSnapshot(std::int64_t performerCode, std::string_view jpeg);
  // Keeps a member's photo under a fresh name; returns that name.
  rt::Result<std::string> saveMemberPhoto(std::int64_t memberCode, std::string_view jpeg, std::int64_t now);
  // The latest idle snapshot of a performer, if one was uploaded.
  std::optional<std::string> idleSnapshot(std::int64_t performerCode) const;

  static std::string idleSnapshotName(std::int64_t performerCode);

 private:
  rt::Status writeAtomically(const std::string& dir, const std::string& name, std::string_view bytes);

  std::string root_;
};

}  // namespace svc
