// Files outside Windows: an existing file is written over in place, and
// only regular files are read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/files_platform.h"

namespace files::platform {

namespace {

bool write_all(int fd, std::span<const std::uint8_t> data, off_t pos = -1) {
  while (!data.empty()) {
    const ssize_t done =
        pos < 0 ? ::write(fd, data.data(), data.size()) : ::pwrite(fd, data.data(), data.size(), pos);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data = data.subspan(static_cast<std::size_t>(done));
    if (pos >= 0) pos += done;
  }
  return true;
}

// An existing file is written over in place and cut to the run's length at
// its first write, instead of being emptied when opened: emptying a file
// that holds data makes ext4 flush it on close, which costs many times the
// write. Cut at the first write, it never shows an older file's bytes past
// what the run has written.
class real_output_file final : public output_file {
 public:
  // A file just created is empty already: only one that existed is cut.
  real_output_file(int fd, bool existed) : fd_(fd), cut_(!existed) {}
  ~real_output_file() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::span<const std::uint8_t> data) override {
    const bool written = write_all(fd_, data);
    written_ += static_cast<off_t>(data.size());
    return cut() && written;
  }
  bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) override {
    return write_all(fd_, data, static_cast<off_t>(pos));
  }
  bool close() override {
    const bool cut_ok = cut();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return cut_ok && closed;
  }

 private:
  bool cut() {
    if (cut_) return true;
    cut_ = true;
    return ::ftruncate(fd_, written_) == 0;
  }

  int fd_;
  bool cut_;
  off_t written_ = 0;
};

bool read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

std::unique_ptr<output_file> open_output(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return std::make_unique<real_output_file>(fd, false);
  if (errno != EEXIST) return nullptr;
  fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  // A file marked read-only stays as it is, even for a user whom the
  // system would let write it.
  if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && read_only(info))) {
    ::close(fd);
    return nullptr;
  }
  // A device (/dev/null, /dev/full) is written, never cut.
  return std::make_unique<real_output_file>(fd, S_ISREG(info.st_mode));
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

std::optional<bytes> read_regular(const std::string& name) {
  off_t size = 0;
  const int fd = open_regular(name, size);
  if (fd < 0) return std::nullopt;
  // One byte more than the file holds: a read that stops short of it has
  // met the file's end, with no second read to see it; a file that grows
  // meanwhile is read to its new end.
  bytes data(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == data.size()) data.resize(data.size() + (1 << 16));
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

std::optional<file_identity> identity_of(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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
