// The causes that the systems' errors give: numbers only, so that both
// tables are read (and tested) on every system.
#include <cerrno>

#include "platform/files_platform.h"

namespace files {

cause cause_of_errno(int error, step at) {
  switch (error) {
    case 0:
      return cause::none;
    case EEXIST:
      return at == step::make ? cause::exists : cause::other;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return cause::no_space;
    case ENAMETOOLONG:
      return cause::name_too_long;
    case EROFS:
      return cause::write_protected;
    // Refused to add or rename an entry: the folder's doing. Refused to open
    // a file that is there: the file's.
    case EACCES:
    case EPERM:
      return at == step::make || at == step::rename ? cause::write_protected : cause::not_writable;
    // The new file gone before its rename.
    case ENOENT:
      return at == step::rename ? cause::folder_changed : at == step::write ? cause::other : cause::not_writable;
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
      return at == step::write ? cause::other : cause::not_writable;
    default:
      return at == step::open || at == step::make ? cause::not_writable : cause::other;
  }
}

namespace {

// The Windows error codes, as winerror.h numbers them.
constexpr std::uint32_t file_not_found = 2;
constexpr std::uint32_t path_not_found = 3;
constexpr std::uint32_t access_denied = 5;
constexpr std::uint32_t write_protect = 19;
constexpr std::uint32_t sharing_violation = 32;
constexpr std::uint32_t lock_violation = 33;
constexpr std::uint32_t handle_disk_full = 39;
constexpr std::uint32_t file_exists = 80;
constexpr std::uint32_t disk_full = 112;
constexpr std::uint32_t invalid_name = 123;
constexpr std::uint32_t already_exists = 183;
constexpr std::uint32_t filename_exceeds_range = 206;
constexpr std::uint32_t disk_quota_exceeded = 1295;

}  // namespace

cause cause_of_windows_error(std::uint32_t error, step at) {
  switch (error) {
    case 0:
      return cause::none;
    case file_exists:
    case already_exists:
      return at == step::make ? cause::exists : cause::other;
    case disk_full:
    case handle_disk_full:
    case disk_quota_exceeded:
      return cause::no_space;
    case filename_exceeds_range:
      return cause::name_too_long;
    case write_protect:
      return cause::write_protected;
    case sharing_violation:
    case lock_violation:
      return cause::in_use;
    // A rename over a file that another program holds open is refused so;
    // an open of a read-only file or a folder too, and the making of a file
    // in a folder that refuses it.
    case access_denied:
      return at == step::rename ? cause::in_use : at == step::make ? cause::write_protected : cause::not_writable;
    case file_not_found:
    case path_not_found:
    case invalid_name:
      return at == step::write ? cause::other : cause::not_writable;
    default:
      return at == step::open || at == step::make ? cause::not_writable : cause::other;
  }
}

}  // namespace files
