#include "shared/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace files {

bool finish(output_file& file, std::span<const std::uint8_t> data) {
  const bool written = file.write(data);
  return file.close() && written;
}

bool file_in_progress::open(file_system& fs, const std::string& name) {
  file_ = fs.create(name);
  return is_open();
}

void file_in_progress::write_so_far(std::span<const std::uint8_t> all) {
  if (!file_ || (started_ && written_ == all.size())) return;
  // The first write happens even when nothing is built yet: it is the one
  // that cuts an earlier file of the name.
  ok_ = file_->write(all.subspan(written_)) && ok_;
  written_ = all.size();
  started_ = true;
}

void file_in_progress::write_at(std::uint64_t pos, std::span<const std::uint8_t> data) {
  ok_ = file_ && file_->write_at(pos, data) && ok_;
}

bool file_in_progress::close(std::span<const std::uint8_t> all) {
  if (!file_) return ok_;
  write_so_far(all);
  ok_ = file_->close() && ok_;
  file_.reset();
  return ok_;
}

namespace {

bool has_nul(const std::string& name) { return name.find('\0') != std::string::npos; }

#ifdef _WIN32

class real_output_file final : public output_file {
 public:
  explicit real_output_file(std::FILE* file) : file_(file) {}
  ~real_output_file() override {
    if (file_) std::fclose(file_);
  }
  // Each write reaches the file at once: the run may end at the next pause.
  bool write(std::span<const std::uint8_t> data) override {
    const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), file_) == data.size();
    return std::fflush(file_) == 0 && written;
  }
  bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) override {
    if (_fseeki64(file_, static_cast<long long>(pos), SEEK_SET) != 0) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), file_) == data.size();
    return _fseeki64(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0 && written;
  }
  bool close() override {
    const bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
  }

 private:
  std::FILE* file_;
};

std::unique_ptr<output_file> open_output(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return nullptr;
  return std::make_unique<real_output_file>(file);
}

// An open regular file, or nothing.
std::FILE* open_regular(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return nullptr;
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::optional<bytes> read_regular(const std::string& name) {
  std::FILE* file = open_regular(name);
  if (!file) return std::nullopt;
  bytes data;
  std::uint8_t chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) return std::nullopt;
  return data;
}

bool is_readable(const std::string& name) {
  std::FILE* file = open_regular(name);
  if (!file) return false;
  std::fclose(file);
  return true;
}

std::optional<file_identity> identity_of(const std::string& name) {
  // Opened for no access at all, folders included, so that nothing is
  // refused for being in use.
  const HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return file_identity{info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

#else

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
  real_output_file(int fd, bool regular) : fd_(fd), regular_(regular) {}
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
    if (cut_ || !regular_) return true;
    cut_ = true;
    return ::ftruncate(fd_, written_) == 0;
  }

  int fd_;
  bool regular_;
  bool cut_ = false;
  off_t written_ = 0;
};

bool read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

std::unique_ptr<output_file> open_output(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return std::make_unique<real_output_file>(fd, true);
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
  return std::make_unique<real_output_file>(fd, S_ISREG(info.st_mode));
}

// An open regular file and its size, or -1.
int open_regular(const std::string& name, off_t& size) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = info.st_size;
  return fd;
}

std::optional<bytes> read_regular(const std::string& name) {
  off_t size = 0;
  const int fd = open_regular(name, size);
  if (fd < 0) return std::nullopt;
  // One byte more than the file holds, so that its end is seen without a
  // second allocation; a file that grows meanwhile is read to its new end.
  bytes data(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == data.size()) data.resize(data.size() + (1 << 16));
    const ssize_t done = ::read(fd, data.data() + got, data.size() - got);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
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

#endif

}  // namespace

std::optional<bytes> real_file_system::read(const std::string& name) {
  if (has_nul(name)) return std::nullopt;
  return read_regular(name);
}

bool real_file_system::readable(const std::string& name) { return !has_nul(name) && is_readable(name); }

std::unique_ptr<output_file> real_file_system::create(const std::string& name) {
  if (name.empty() || has_nul(name)) return nullptr;
  return open_output(name);
}

std::optional<file_identity> real_file_system::identity(const std::string& name) {
  if (name.empty() || has_nul(name)) return std::nullopt;
  return identity_of(name);
}

std::vector<std::string> real_file_system::current_folder_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  return names;
}

}  // namespace files
