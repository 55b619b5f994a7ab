// A tmpfs of a test's own, mounted on a folder where the test may mount
// one (as root, with the right to mount), so that a disk fills for real;
// unmounted at the end. Linux only.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fixture {

class small_disk {
 public:
  explicit small_disk(std::string at) : at_(std::move(at)) {
    std::filesystem::create_directories(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~small_disk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;

  bool mounted() const { return mounted_; }
  // Why it could not be mounted.
  const std::string& why() const { return why_; }
  // Leaves `room` bytes free past what the disk holds now.
  bool leave_room(std::uint64_t room) const {
    struct statvfs info;
    if (::statvfs(at_.c_str(), &info) != 0) return false;
    const std::uint64_t used = (info.f_blocks - info.f_bfree) * info.f_frsize;
    const std::string size = "size=" + std::to_string(used + room);
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) == 0;
  }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace fixture
