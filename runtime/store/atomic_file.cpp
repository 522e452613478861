/*
 * Replaces files so that a reader finds either the old contents or the complete new ones, and
 * reads files back under a size limit. A write goes to a sibling temp file, is synced, renamed
 * over the target, and then the folder is synced; that order is what makes the result survive a
 * crash. FileDescriptor closes descriptors on each early return.
 */
#include "runtime/store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace rt::store {
namespace {

// Takes the error number as a value because building the text could change errno.
Error systemError(std::string_view what, const std::filesystem::path& path, int err) {
  return makeError(std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that a failing close (a late write error) is seen; returns errno or 0.
  int closeNow() {
    // Ownership is given up before the close, so the destructor cannot close the same number again
    // after it may have been reused for another file.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: of 10000 bytes with 4096 accepted, the loop goes on
    // with the remaining 5904.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Status writeTemp(const std::filesystem::path& temp, std::string_view bytes) {
  // O_NOFOLLOW: a symlink planted at the temp name must not redirect the write.
  FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return systemError("cannot create", temp, errno);
  // A temp file left by an earlier crash keeps its old mode through O_CREAT; set it again.
  if (::fchmod(fd.get(), 0600) != 0) return systemError("cannot set mode of", temp, errno);
  if (!writeAll(fd.get(), bytes)) return systemError("cannot write", temp, errno);
  // Must come before the rename; otherwise a crash could leave the final name pointing at data
  // that never reached the disk.
  if (::fsync(fd.get()) != 0) return systemError("cannot sync", temp, errno);
  if (const int err = fd.closeNow(); err != 0) return systemError("cannot close", temp, err);
  return {};
}

// Syncing a folder makes its changed entries durable; the file's own sync does not cover the
// rename.
Status syncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return systemError("cannot open folder", folder, errno);
  if (::fsync(fd.get()) != 0) return systemError("cannot sync folder", folder, errno);
  return {};
}

}  // namespace

Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path temp = file;
  // The temp file sits beside the target, so both are in one folder, as "a.json" and "a.json.tmp";
  // rename cannot move a file across file systems.
  temp += ".tmp";
  if (auto written = writeTemp(temp, bytes); !written) {
    ::unlink(temp.c_str());
    return written;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int err = errno;
    ::unlink(temp.c_str());
    return systemError("cannot replace", file, err);
  }
  // A bare file name has an empty parent path, which cannot be opened, so the current folder is
  // used.
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // An error from here means the new contents are already in place but their survival of a crash
  // is not confirmed.
  return syncFolder(folder);
}

Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // A missing file is an empty optional, not an error; an existing empty file gives an empty
    // string.
    if (errno == ENOENT) return std::optional<std::string>();
    return systemError("cannot open", file, errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return systemError("cannot stat", file, errno);
  if (!S_ISREG(info.st_mode)) return makeError("not a regular file: " + file.string());
  // Refuses early on the reported size; a file of exactly maxBytes is accepted.
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
    return makeError("file too large: " + file.string() + " (" + std::to_string(info.st_size) + " bytes)");
  std::string bytes;
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot read", file, errno);
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    // The size may change under us; the bound holds whatever the file does.
    if (bytes.size() > maxBytes) return makeError("file too large: " + file.string());
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace rt::store
