#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

namespace tavrin::posix_files {
namespace {

constexpr unsigned char kEndOfData = 26;
// How far back from the end of a file an append looks for the byte 26 that it overwrites.
constexpr off_t kAppendScanLength = 128;
// Bytes a replacement keeps in memory before they go to its temporary file.
constexpr std::size_t kReplaceBufferSize = 64 * 1024;
constexpr mode_t kNewFileMode = 0666;
// Room for the entries of a directory listing read at once.
constexpr std::size_t kListingBufferSize = 32 * 1024;
constexpr mode_t kNewDirectoryMode = 0777;
constexpr int kTempNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;
// A temporary name adds a dot before the target's name and ".NNNNNNNN.tmp" after it.
constexpr std::size_t kMaxTempBaseBytes = NAME_MAX - 14;

// Runs a system call again while a signal interrupts it; gives its last result.
template <typename Call>
auto retryInterrupted(Call&& call) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Closes a descriptor once, whatever happens to the object that owns it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Hands the descriptor on: it is no longer closed here.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor; gives the errno of a failing close, or 0. A close is never retried:
  // after EINTR the descriptor is already gone on Linux.
  HostStatus reset() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all of `bytes` at `offset`, going on after short writes.
HostStatus writeAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written =
        retryInterrupted([&] { return ::pwrite(fd, bytes.data(), bytes.size(), offset); });
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return 0;
}

// Writes all of `bytes` at the descriptor's position.
HostStatus writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        retryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Reads exactly `length` bytes at `offset` into `out` (fewer only at the end of the file).
HostStatus readAt(int fd, off_t offset, std::size_t length, std::string& out) {
  out.assign(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = retryInterrupted([&] {
      return ::pread(fd, out.data() + done, length - done, offset + static_cast<off_t>(done));
    });
    if (got < 0) return errno;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return 0;
}

HostStatus syncDescriptor(int fd) {
  return retryInterrupted([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

class PosixReadStream final : public ReadStream {
 public:
  // `regularFile`: the descriptor is known to be a regular file.
  PosixReadStream(int fd, bool regularFile) : fd_(fd), regularFile_(regularFile) {}
  HostStatus read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    // A read of a regular file comes back short only at its end, so the read that would find
    // the end is saved: a small file costs one read, not two.
    if (atEnd_) return 0;
    const ssize_t result = retryInterrupted([&] { return ::read(fd_.get(), buffer, capacity); });
    if (result < 0) return errno;
    got = static_cast<std::size_t>(result);
    if (got < capacity && regularFile_) atEnd_ = true;
    return 0;
  }

 private:
  FileDescriptor fd_;
  bool regularFile_;
  bool atEnd_ = false;
};

// Writes into a temporary file beside the target and renames it over the target on commit, so
// the target holds either its old content or the whole new one.
class ReplacingStream final : public WriteStream {
 public:
  ReplacingStream(int fd, std::string tempPath, std::string targetPath)
      : fd_(fd), tempPath_(std::move(tempPath)), targetPath_(std::move(targetPath)) {}
  ~ReplacingStream() override { discard(); }

  HostStatus write(std::string_view bytes) override {
    if (done_) return EBADF;
    if (failed_ != 0) return failed_;
    buffer_.append(bytes);
    if (buffer_.size() < kReplaceBufferSize) return 0;
    return flush();
  }

  HostStatus commit() override {
    if (done_) return EBADF;
    // Not flushed to disk: a replaced file is the rotation state, whose loss in a crash costs a
    // step of the rotation, while a flush would cost every run a disk round trip. Other runs
    // still see the old content or the whole new one, never a torn file.
    HostStatus status = failed_ != 0 ? failed_ : flush();
    if (HostStatus closed = fd_.reset(); status == 0) status = closed;
    if (status == 0 && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) status = errno;
    if (status != 0) {
      discard();
      return status;
    }
    done_ = true;
    return 0;
  }

 private:
  // A failed flush may have left part of the buffer in the temporary file, so the stream stays
  // failed: it can never be committed, and the target keeps its old content.
  HostStatus flush() {
    failed_ = writeAll(fd_.get(), buffer_);
    buffer_.clear();
    return failed_;
  }
  // Drops the temporary file; the target is left as it was.
  void discard() {
    if (done_) return;
    done_ = true;
    fd_.reset();
    ::unlink(tempPath_.c_str());
  }

  FileDescriptor fd_;
  std::string tempPath_;
  std::string targetPath_;
  std::string buffer_;
  HostStatus failed_ = 0;
  bool done_ = false;
};

// Keeps the appended bytes until commit, which writes them in one locked write.
class AppendingStream final : public WriteStream {
 public:
  explicit AppendingStream(int fd) : fd_(fd) {}

  HostStatus write(std::string_view bytes) override {
    if (done_) return EBADF;
    pending_.append(bytes);
    return 0;
  }

  HostStatus commit() override {
    if (done_) return EBADF;
    done_ = true;
    const int fd = fd_.get();
    if (retryInterrupted([&] { return ::flock(fd, LOCK_EX); }) != 0) return errno;
    HostStatus status = writeLocked(fd);
    ::flock(fd, LOCK_UN);
    if (HostStatus closed = fd_.reset(); status == 0) status = closed;
    return status;
  }

 private:
  // Finds the writing position and writes; on a failure the file is put back as it was found.
  HostStatus writeLocked(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    const off_t size = info.st_size;
    const off_t tailStart = size > kAppendScanLength ? size - kAppendScanLength : 0;
    std::string tail;
    if (HostStatus status =
            readAt(fd, tailStart, static_cast<std::size_t>(size - tailStart), tail)) {
      return status;
    }
    const std::size_t mark = tail.find(static_cast<char>(kEndOfData));
    const off_t position = mark == std::string::npos ? size : tailStart + static_cast<off_t>(mark);
    if (pending_.empty()) return 0;

    HostStatus status = writeAllAt(fd, pending_, position);
    if (status == 0) status = syncDescriptor(fd);
    if (status != 0) {
      // The bytes from the byte 26 on are still in `tail`: put them back and cut off the rest.
      const std::string_view overwritten =
          std::string_view(tail).substr(static_cast<std::size_t>(position - tailStart));
      writeAllAt(fd, overwritten, position);
      retryInterrupted([&] { return ::ftruncate(fd, size); });
      syncDescriptor(fd);
    }
    return status;
  }

  FileDescriptor fd_;
  std::string pending_;
  bool done_ = false;
};

// Whether the file at `path` exists and may not be written by this process; a replacement would
// otherwise slip past a read-only file by renaming over it. `permissions` gets an existing file's
// permission bits, which its replacement takes over.
HostStatus checkReplaceable(const std::string& path, std::optional<mode_t>& permissions) {
  permissions.reset();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  permissions = info.st_mode & kPermissionBits;
  return 0;
}

// The file a symbolic link leads to, so that a replacement rewrites that file and keeps the
// link; any other path as it is.
std::string linkTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::array<char, PATH_MAX> resolved{};
  if (::realpath(path.c_str(), resolved.data()) == nullptr) return path;
  return std::string(resolved.data());
}

// A name for the temporary file that is not in use yet.
std::string temporaryName(const std::string& path, std::mt19937_64& random) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // Cut short so that the temporary name fits in a directory entry whenever the target's does.
  const std::string base =
      (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, kMaxTempBaseBytes);
  return directory + "." + base + "." + std::to_string(random() % 100000000) + ".tmp";
}

}  // namespace

HostStatus lookUpPath(const std::string& path, bool& isDirectory) {
  isDirectory = false;
  struct stat info {};
  if (::fstatat(AT_FDCWD, path.c_str(), &info, 0) != 0) return errno;
  isDirectory = S_ISDIR(info.st_mode);
  return 0;
}

HostStatus listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  // Read with getdents64 straight into one buffer: opendir would add a stat, and every run lists
  // a few directories while it looks its names up.
  const int fd =
      retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  FileDescriptor directory(fd);
  alignas(dirent64) std::array<char, kListingBufferSize> buffer;
  for (;;) {
    const ssize_t got =
        retryInterrupted([&] { return ::getdents64(fd, buffer.data(), buffer.size()); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
      offset += entry->d_reclen;
    }
  }
}

HostStatus makeDirectory(const std::string& path) {
  return retryInterrupted([&] { return ::mkdir(path.c_str(), kNewDirectoryMode); }) == 0 ? 0
                                                                                         : errno;
}

HostStatus openForReading(const std::string& path, std::unique_ptr<ReadStream>& stream) {
  const int fd = retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return errno;
  FileDescriptor owner(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  stream = std::make_unique<PosixReadStream>(owner.release(), S_ISREG(info.st_mode));
  return 0;
}

HostStatus openForReplacing(const std::string& path, std::unique_ptr<WriteStream>& stream) {
  const std::string target = linkTarget(path);
  std::optional<mode_t> permissions;
  if (HostStatus status = checkReplaceable(target, permissions)) return status;
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    const std::string tempPath = temporaryName(target, random);
    const int fd = retryInterrupted([&] {
      return ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    });
    if (fd >= 0) {
      auto replacing = std::make_unique<ReplacingStream>(fd, tempPath, target);
      // Before any byte is written, so a private file's new content is never open to others.
      if (permissions && ::fchmod(fd, *permissions) != 0) return errno;
      stream = std::move(replacing);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

HostStatus openForAppending(const std::string& path, std::unique_ptr<WriteStream>& stream) {
  const int fd = retryInterrupted(
      [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode); });
  if (fd < 0) return errno;
  stream = std::make_unique<AppendingStream>(fd);
  return 0;
}

}  // namespace tavrin::posix_files
