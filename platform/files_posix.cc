// Files outside Windows: an existing file is written over in place, only
// regular files (and the null device, as an output) are opened, and no
// open waits.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/files_platform.h"

namespace files::platform {

namespace {

// Writes as much of data as the file takes; the count of bytes that
// reached it.
std::size_t write_all(int fd, std::span<const std::uint8_t> data, off_t pos = -1) {
  std::size_t reached = 0;
  while (reached < data.size()) {
    const auto rest = data.subspan(reached);
    const ssize_t done = pos < 0 ? ::write(fd, rest.data(), rest.size())
                                 : ::pwrite(fd, rest.data(), rest.size(), pos + static_cast<off_t>(reached));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    reached += static_cast<std::size_t>(done);
  }
  return reached;
}

std::optional<file_identity> identity_of(const struct stat& info) {
  return file_identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// An existing file is written over in place, instead of being emptied when
// opened: emptying a file that holds data makes ext4 flush it on close,
// which costs many times the write. The cut to the bytes written comes
// after the first write and at the close.
class real_output_file final : public output_file {
 public:
  // A file just created holds nothing more than what is written to it; a
  // device (the null device) is never cut.
  real_output_file(int fd, bool existed, bool regular, std::string name)
      : fd_(fd), regular_(regular), stale_(existed && regular), created_(!existed), name_(std::move(name)) {}
  ~real_output_file() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::span<const std::uint8_t> data) override {
    const std::size_t reached = write_all(fd_, data);
    written_ += static_cast<off_t>(reached);
    ok_ = reached == data.size() && ok_;
    // The first write replaces the earlier file's bytes.
    const bool cut = cut_to_written();
    return reached == data.size() && cut;
  }
  bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) override {
    const bool written = write_all(fd_, data, static_cast<off_t>(pos)) == data.size();
    ok_ = written && ok_;
    return written;
  }
  bool close() override {
    // Whatever the writes did, the file ends where the run's bytes end.
    stale_ = stale_ || !ok_;
    const bool cut = cut_to_written();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return ok_ && cut && closed;
  }
  std::optional<file_identity> identity() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return identity_of(info);
  }
  bool created() const override { return created_ && regular_; }
  void abandon() override {
    ::close(fd_);
    fd_ = -1;
    if (created_ && regular_) ::unlink(name_.c_str());
  }

 private:
  // Cuts the file to the bytes written, where it may hold others: an
  // earlier file's, or those past a write that failed part-way.
  bool cut_to_written() {
    if (!stale_ || !regular_) return true;
    stale_ = ::ftruncate(fd_, written_) != 0;
    return !stale_;
  }

  int fd_;
  bool regular_;
  bool stale_;
  bool created_;
  std::string name_;
  bool ok_ = true;
  off_t written_ = 0;
};

bool read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The null device takes every byte and holds none: an output that may be
// asked for. Every other device, a FIFO and a socket are refused.
bool is_null_device(const struct stat& info) {
  struct stat null_device;
  return S_ISCHR(info.st_mode) && ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         info.st_rdev == null_device.st_rdev;
}

}  // namespace

std::unique_ptr<output_file> open_output(const std::string& name) {
  // Not blocking: a FIFO would wait for a reader, a device for its line.
  constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0666);
  const bool existed = fd < 0;
  if (existed) {
    if (errno != EEXIST) return nullptr;
    fd = ::open(name.c_str(), flags);
    if (fd < 0) return nullptr;
  }
  struct stat info;
  // A file marked read-only stays as it is, even for a user whom the
  // system would let write it.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if ((regular && read_only(info)) || (!regular && !is_null_device(info))) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<real_output_file>(fd, existed, regular, name);
}

namespace {

// An open regular file and its size, or -1.
int open_regular(const std::string& name, off_t& size) {
  // Not blocking: a FIFO would wait for a writer before it can be looked at.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = info.st_size;
  return fd;
}

}  // namespace

std::optional<bytes> read_regular(const std::string& name, std::uint64_t limit) {
  off_t size = 0;
  const int fd = open_regular(name, size);
  if (fd < 0) return std::nullopt;
  // Never more than limit + 1 bytes: one past the limit tells a file too
  // large. Up to that, one byte more than the file holds: a read that stops
  // short of it has met the file's end, with no second read to see it; a
  // file that grows meanwhile is read to its new end.
  const std::uint64_t most = limit == no_limit ? limit : limit + 1;
  bytes data(static_cast<std::size_t>(std::min(static_cast<std::uint64_t>(size) + 1, most)));
  std::size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got >= most) break;
      data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(data.size() + (1 << 16), most)));
    }
    const std::size_t asked = data.size() - got;
    const ssize_t done = ::read(fd, data.data() + got, asked);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      ::close(fd);
      return std::nullopt;
    }
    got += static_cast<std::size_t>(done);
    if (static_cast<std::size_t>(done) < asked) break;
  }
  ::close(fd);
  data.resize(got);
  return data;
}

bool is_readable(const std::string& name) {
  off_t size = 0;
  const int fd = open_regular(name, size);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool is_regular(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<file_identity> identity_of(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return identity_of(info);
}

bool may_have_other_names(const std::string& name) {
  struct stat info;
  if (::lstat(name.c_str(), &info) != 0) return false;
  return S_ISLNK(info.st_mode) || info.st_nlink > 1;
}

std::vector<std::string> current_folder_names() {
  std::vector<std::string> names;
  DIR* folder = ::opendir(".");
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) names.emplace_back(entry->d_name);
  ::closedir(folder);
  return names;
}

bool remove_file(const std::string& name) { return ::unlink(name.c_str()) == 0; }

}  // namespace files::platform

namespace files {

// Names are bytes here, as the file system takes them.
std::string name_from_text(std::string_view bytes) { return std::string(bytes); }

}  // namespace files
