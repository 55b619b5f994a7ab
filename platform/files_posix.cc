// Files outside Windows: only regular files (and the null device, as an
// output) are opened, and no open waits.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/files_platform.h"
#include "platform/path_rules.h"

namespace files::platform {

namespace {

std::optional<file_identity> identity_of(const struct stat& info) {
  return file_identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The null device takes every byte and holds none: an output that may be
// asked for. Every other device, a FIFO and a socket are refused.
bool is_null_device(const struct stat& info) {
  struct stat null_device;
  return S_ISCHR(info.st_mode) && ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         info.st_rdev == null_device.st_rdev;
}

// The new file that a signal ending the run removes first.
char guarded_name[4096];
volatile std::sig_atomic_t guarding = 0;
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before_guard[std::size(ending_signals)];

void remove_and_end(int signal) {
  if (guarding) ::unlink(guarded_name);
  guarding = 0;
  struct sigaction ending {};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(signal, &ending, nullptr);
  ::raise(signal);
}

// The names of the folder's entries; none where it cannot be read.
std::vector<std::string> names_in_folder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return names;
  while (const dirent* entry = ::readdir(entries)) names.emplace_back(entry->d_name);
  ::closedir(entries);
  return names;
}

class posix_calls final : public output_calls {
 public:
  opened open(const std::string& name, making how, std::uint32_t permissions) override {
    if (how != making::existing) {
      // A new regular file: nothing to wait for, no flag to change after.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd < 0) return refused(step::make);
      // The run's own new file is held as long as it is open: another run
      // takes a file of that form that it can lock for a leftover.
      if (how == making::own_new_file) {
        ::flock(fd, LOCK_EX);
        // Another run may have taken it for a leftover before the lock: the
        // name no longer stands for it, and the next name is tried.
        if (!stands_for(name, fd)) {
          ::close(fd);
          last_ = cause::exists;
          return {found::refused};
        }
      }
      if (permissions != 0) ::fchmod(fd, static_cast<mode_t>(permissions));
      return {found::file, fd};
    }
    // Not blocking: a FIFO would wait for a reader, a device for its line.
    const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return {found::absent};
      return refused(step::open);
    }
    struct stat info;
    // A file marked read-only stays as it is, even for a user whom the
    // system would let write it.
    const bool known = ::fstat(fd, &info) == 0;
    const bool regular = known && S_ISREG(info.st_mode);
    if ((regular && read_only(info)) || (!regular && !(known && is_null_device(info)))) {
      ::close(fd);
      last_ = cause::not_writable;
      return {found::refused};
    }
    // A regular file's writes never wait, whatever the flag says.
    if (!regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {regular ? found::file : found::null_device, fd,
            regular ? static_cast<std::uint32_t>(info.st_mode & 0777) : 0, identity_of(info)};
  }
  bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) override {
    reached = 0;
    while (reached < data.size()) {
      const auto rest = data.subspan(reached);
      const ssize_t done =
          ::pwrite(static_cast<int>(file), rest.data(), rest.size(), static_cast<off_t>(pos + reached));
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) return failed(step::write);
      // A write that takes nothing and says no more: a full disk.
      if (done == 0) {
        last_ = cause::no_space;
        return false;
      }
      reached += static_cast<std::size_t>(done);
    }
    return true;
  }
  bool cut(handle file, std::uint64_t size) override {
    return ::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0 || failed(step::write);
  }
  bool flush(handle file) override {
    int done;
    while ((done = ::fsync(static_cast<int>(file))) != 0 && errno == EINTR) {
    }
    return done == 0 || failed(step::write);
  }
  bool close(handle file) override { return ::close(static_cast<int>(file)) == 0 || failed(step::write); }
  cause last_cause() override { return last_; }
  std::optional<file_identity> identity(handle file) override {
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) != 0) return std::nullopt;
    return identity_of(info);
  }
  std::optional<file_identity> identity(const std::string& name) override { return platform::identity_of(name); }
  bool stands_for(const std::string& name, handle file) override {
    struct stat by_name;
    const auto held = identity(file);
    return ::lstat(name.c_str(), &by_name) == 0 && S_ISREG(by_name.st_mode) && held == identity_of(by_name);
  }
  std::string target(const std::string& name) override {
    std::string at = name;
    // As many links as the system follows in one name.
    for (int hops = 0; hops < 40; ++hops) {
      struct stat info;
      if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
      std::string to(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
      const ssize_t got = ::readlink(at.c_str(), to.data(), to.size());
      if (got <= 0) return at;
      to.resize(static_cast<std::size_t>(got));
      const auto slash = at.find_last_of('/');
      at = to.starts_with('/') || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    return at;
  }
  bool rename_over(handle, const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 || failed(step::rename);
  }
  bool flush_folder(const std::string& name) override {
    const std::string folder = file_names::split_path(name).folder;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed(step::write);
    // A file system that cannot flush a folder says EINVAL: nothing to flush.
    const bool flushed = flush(fd) || errno == EINVAL;
    ::close(fd);
    return flushed;
  }
  bool remove(const std::string& name) override { return remove_file(name); }
  std::vector<std::string> names_in(const std::string& folder) override { return names_in_folder(folder); }
  bool remove_leftover(const std::string& name) override {
    // Opened without following a link, and never a FIFO or a device.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held;
    // A file that can be locked is no live run's; the name must still be
    // that file when it is removed.
    const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         stands_for(name, fd) && ::unlink(name.c_str()) == 0;
    ::close(fd);
    return removed;
  }
  std::uint64_t run_number() override { return static_cast<std::uint64_t>(::getpid()); }
  // Linux puts a file system on disk in one call (syncfs), which costs
  // what one flush does where a flush of each of many small files would
  // cost far more: a copy of one file of each file system is kept open to
  // reach it.
  bool flush_soon(handle file) override {
#ifdef __linux__
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) == 0) {
      for (const auto& [device, kept] : pending_) {
        if (device == info.st_dev) return true;
      }
      const int kept = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
      if (kept >= 0) {
        pending_.emplace_back(info.st_dev, kept);
        return true;
      }
    }
#endif
    return flush(file);
  }
  bool flushes_file_systems() override {
#ifdef __linux__
    return true;
#else
    return false;
#endif
  }
  bool flush_pending() override {
    bool flushed = true;
#ifdef __linux__
    for (const auto& [device, kept] : pending_) {
      flushed = (::syncfs(kept) == 0 || failed(step::write)) && flushed;
      ::close(kept);
    }
    pending_.clear();
#endif
    return flushed;
  }
  void remove_when_ended(const std::string& name, handle) override {
    if (name.empty() || name.size() >= sizeof guarded_name) {
      if (!guarding) return;
      guarding = 0;
      for (std::size_t i = 0; i < std::size(ending_signals); ++i) sigaction(ending_signals[i], &before_guard[i], nullptr);
      return;
    }
    // One new file at a time is guarded; the handlers found stay saved.
    const bool handlers_set = guarding;
    guarding = 0;
    std::copy(name.begin(), name.end(), guarded_name);
    guarded_name[name.size()] = '\0';
    for (std::size_t i = 0; i < std::size(ending_signals) && !handlers_set; ++i) {
      struct sigaction action {};
      action.sa_handler = remove_and_end;
      sigemptyset(&action.sa_mask);
      sigaction(ending_signals[i], nullptr, &before_guard[i]);
      // A signal ignored (nohup) stays ignored.
      if (before_guard[i].sa_handler != SIG_IGN) sigaction(ending_signals[i], &action, nullptr);
    }
    guarding = 1;
  }

 private:
  opened refused(step at) {
    last_ = cause_of_errno(errno, at);
    return {found::refused};
  }
  bool failed(step at) {
    last_ = cause_of_errno(errno, at);
    return false;
  }
  cause last_ = cause::none;
  // The file systems that flush_pending() puts on disk, each by a file on it.
  std::vector<std::pair<dev_t, int>> pending_;
};

}  // namespace

output_calls& system_calls() {
  static posix_calls calls;
  return calls;
}

lock_state lock_folder(const std::string& folder, bool wait, lock_handle& held) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lock_state::none;
  int done;
  // A signal that ends the run ends the wait too; any other is waited past.
  while ((done = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  if (done == 0) {
    held = fd;
    return lock_state::held;
  }
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return busy ? lock_state::busy : lock_state::none;
}

file_kind kind_of(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return file_kind::none;
  if (S_ISREG(info.st_mode)) return file_kind::regular;
  if (S_ISDIR(info.st_mode)) return file_kind::folder;
  if (S_ISFIFO(info.st_mode)) return file_kind::fifo;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return file_kind::device;
  return file_kind::other;
}

void unlock_folder(lock_handle held) {
  if (held >= 0) ::close(static_cast<int>(held));
}

namespace {

// An open regular file and its size, or -1.
int open_regular(const std::string& name, off_t& size, file_identity* opened = nullptr) {
  // Not blocking: a FIFO would wait for a writer before it can be looked at.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = info.st_size;
  if (opened) *opened = *identity_of(info);
  return fd;
}

}  // namespace

std::optional<bytes> read_regular(const std::string& name, std::uint64_t limit, file_identity* opened) {
  off_t size = 0;
  const int fd = open_regular(name, size, opened);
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

std::optional<std::uint64_t> regular_size(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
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

std::vector<std::string> current_folder_names() { return names_in_folder("."); }

bool remove_file(const std::string& name) { return ::unlink(name.c_str()) == 0; }

}  // namespace files::platform

namespace files {

// Names are bytes here, as the file system takes them.
std::string name_from_text(std::string_view bytes) { return std::string(bytes); }

}  // namespace files
