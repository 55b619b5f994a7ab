#include "shared/files.h"

#include <cstdio>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace files {

bool finish(output_file& file, std::span<const std::uint8_t> data) {
  const bool written = file.write(data);
  return file.close() && written;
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
  bool write(std::span<const std::uint8_t> data) override {
    return data.empty() || std::fwrite(data.data(), 1, data.size(), file_) == data.size();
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

#else

// An existing file is written over in place and cut to its new length when
// closed, instead of being emptied when opened: emptying a file that holds
// data makes ext4 flush it on close, which costs many times the write.
class real_output_file final : public output_file {
 public:
  explicit real_output_file(int fd) : fd_(fd) {}
  ~real_output_file() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::span<const std::uint8_t> data) override {
    while (!data.empty()) {
      const ssize_t done = ::write(fd_, data.data(), data.size());
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
      data = data.subspan(static_cast<std::size_t>(done));
      written_ += done;
    }
    return true;
  }
  bool close() override {
    struct stat info;
    const bool cut = ::fstat(fd_, &info) == 0 && (!S_ISREG(info.st_mode) || ::ftruncate(fd_, written_) == 0);
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return cut && closed;
  }

 private:
  int fd_;
  off_t written_ = 0;
};

std::unique_ptr<output_file> open_output(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<real_output_file>(fd);
}

#endif

}  // namespace

std::optional<bytes> real_file_system::read(const std::string& name) {
  if (has_nul(name)) return std::nullopt;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return std::nullopt;
  bytes data;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) data.reserve(static_cast<std::size_t>(size));
    std::rewind(file);
  }
  std::uint8_t chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    data.insert(data.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) return std::nullopt;  // a folder, or a read error
  return data;
}

bool real_file_system::readable(const std::string& name) {
  if (has_nul(name)) return false;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

std::unique_ptr<output_file> real_file_system::create(const std::string& name) {
  if (has_nul(name)) return nullptr;
  return open_output(name);
}

namespace {

class memory_output_file final : public output_file {
 public:
  memory_output_file(memory_file_system& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  bool write(std::span<const std::uint8_t> data) override {
    if (fs_.injected_failure("write", name_)) return false;
    if (fs_.full.count(name_)) return data.empty();
    bytes& target = fs_.contents[name_];
    target.insert(target.end(), data.begin(), data.end());
    return true;
  }
  bool close() override { return !fs_.injected_failure("close", name_); }

 private:
  memory_file_system& fs_;
  std::string name_;
};

}  // namespace

bool memory_file_system::injected_failure(const char* operation, const std::string& name) {
  if (++operations != fail_at) return false;
  failed = std::string(operation) + " " + name;
  return true;
}

std::optional<bytes> memory_file_system::read(const std::string& name) {
  if (injected_failure("read", name)) return std::nullopt;
  const auto found = contents.find(name);
  if (found == contents.end()) return std::nullopt;
  return found->second;
}

bool memory_file_system::readable(const std::string& name) {
  return !injected_failure("readable", name) && contents.count(name) != 0;
}

std::unique_ptr<output_file> memory_file_system::create(const std::string& name) {
  if (injected_failure("create", name)) return nullptr;
  if (name.empty() || has_nul(name) || folders.count(name) || read_only.count(name)) return nullptr;
  contents[name].clear();
  return std::make_unique<memory_output_file>(*this, name);
}

}  // namespace files
