// Files on Windows: names are UTF-8 and opened through the wide API, so
// that any script names a file.
#include <windows.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/files_platform.h"
#include "platform/long_paths.h"
#include "platform/windows_text.h"

namespace files::platform {

namespace {

// Every open of a file that is there shares it for deleting too: another
// run's rename over it is not held up by this run's look at it.
constexpr DWORD any_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name as the wide API opens it: in the long-path form where its full
// path passes 259 characters, as a new file's name beside a long one does.
std::optional<std::wstring> system_name(const std::string& name) {
  auto wide = windows_text::wide(name);
  if (!wide || wide->empty()) return wide;
  const DWORD needed = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed <= long_paths::longest_plain_path + 1) return wide;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return wide;
  full.resize(got);
  auto long_form = long_paths::long_form(full);
  return long_form ? long_form : wide;
}

std::optional<file_identity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return file_identity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool move_to(HANDLE handle, std::uint64_t pos) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(pos);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

// NUL, the null device, in any letter case and with the device prefix.
bool names_null_device(const std::wstring& name) {
  std::wstring plain = name;
  if (plain.starts_with(L"\\\\.\\") || plain.starts_with(L"\\\\?\\")) plain.erase(0, 4);
  return plain.size() == 3 && (plain[0] | 0x20) == L'n' && (plain[1] | 0x20) == L'u' && (plain[2] | 0x20) == L'l';
}

// The new file that a closed console or Ctrl-C closes and removes before
// the run ends: opened without delete sharing, it cannot be removed while
// it is open.
wchar_t guarded_name[32768];
volatile HANDLE guarded_file = INVALID_HANDLE_VALUE;
volatile LONG guarding = 0;

BOOL WINAPI remove_guarded(DWORD) {
  if (InterlockedExchange(&guarding, 0)) {
    if (guarded_file != INVALID_HANDLE_VALUE) CloseHandle(guarded_file);
    DeleteFileW(guarded_name);
  }
  return FALSE;  // the next handler, or the system's, ends the run
}

HANDLE as_handle(output_calls::handle file) { return reinterpret_cast<HANDLE>(file); }

// The names of the folder's entries; none where it cannot be read.
std::vector<std::string> names_in_folder(const std::string& folder) {
  std::vector<std::string> names;
  const auto wide = system_name(folder + "\\*");
  WIN32_FIND_DATAW entry;
  const HANDLE search = wide ? FindFirstFileW(wide->c_str(), &entry) : INVALID_HANDLE_VALUE;
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(windows_text::utf8(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

class windows_calls final : public output_calls {
 public:
  opened open(const std::string& name, making how, std::uint32_t) override {
    const auto wide = system_name(name);
    if (!wide) {
      last_ = cause::not_writable;
      return {found::refused};
    }
    const bool make = how != making::existing;
    // Opened as it is, never emptied: a folder or a read-only file is
    // refused here, and a pipe's open does not wait. A new file is made
    // without delete sharing: no other run removes a run's own new file
    // while it is open, and the run renames it through its handle.
    const DWORD access = how == making::own_new_file ? GENERIC_WRITE | DELETE : GENERIC_WRITE;
    const DWORD sharing = make ? FILE_SHARE_READ | FILE_SHARE_WRITE : any_sharing;
    const HANDLE handle = CreateFileW(wide->c_str(), access, sharing, nullptr, make ? CREATE_NEW : OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (!make && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return {found::absent};
      last_ = cause_of_windows_error(error, make ? step::make : step::open);
      return {found::refused};
    }
    const DWORD type = GetFileType(handle);
    const auto file = reinterpret_cast<output_calls::handle>(handle);
    if (type == FILE_TYPE_DISK) return {found::file, file, 0, make ? std::nullopt : identity_of(handle)};
    // Only a device that this open did not make: NUL, never a file.
    if (!make && type == FILE_TYPE_CHAR && names_null_device(*wide)) return {found::null_device, file};
    CloseHandle(handle);
    last_ = cause::not_writable;
    return {found::refused};
  }
  bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) override {
    reached = 0;
    if (GetFileType(as_handle(file)) == FILE_TYPE_DISK && !move_to(as_handle(file), pos)) {
      return data.empty() || failed(step::write);
    }
    while (reached < data.size()) {
      const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(data.size() - reached, 1u << 30));
      DWORD done = 0;
      if (!WriteFile(as_handle(file), data.data() + reached, asked, &done, nullptr)) return failed(step::write);
      if (done == 0) {
        last_ = cause::no_space;
        return false;
      }
      reached += done;
    }
    return true;
  }
  bool cut(handle file, std::uint64_t size) override {
    return (move_to(as_handle(file), size) && SetEndOfFile(as_handle(file))) || failed(step::write);
  }
  bool flush(handle file) override { return FlushFileBuffers(as_handle(file)) != 0 || failed(step::write); }
  bool close(handle file) override { return CloseHandle(as_handle(file)) != 0 || failed(step::write); }
  cause last_cause() override { return last_; }
  std::optional<file_identity> identity(handle file) override { return identity_of(as_handle(file)); }
  std::optional<file_identity> identity(const std::string& name) override { return platform::identity_of(name); }
  bool stands_for(const std::string& name, handle file) override {
    const auto wide = system_name(name);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
      return false;
    }
    const auto held = identity(file);
    return held && held == platform::identity_of(name);
  }
  // A symbolic link (a reparse point) stands for the file at its final path.
  std::string target(const std::string& name) override {
    const auto wide = system_name(name);
    if (!wide) return name;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return name;
    const HANDLE handle =
        CreateFileW(wide->c_str(), 0, any_sharing, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return name;
    std::wstring final_path(32768, L'\0');
    const DWORD got = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
    CloseHandle(handle);
    if (got == 0 || got >= final_path.size()) return name;
    final_path.resize(got);
    return windows_text::utf8(final_path);
  }
  // The run's own new file is renamed through its handle: it is held, and
  // no other run removes it, until it stands under its new name. Another
  // run's look at the older file (its identity, a read) holds that one open
  // for a moment; only a POSIX rename (Windows 10 on NTFS) replaces a file
  // that is open, shared for deleting. Elsewhere (FAT, older Windows, wine)
  // the rename is tried again for a while before the older file is taken
  // for one that another program holds.
  bool rename_over(handle file, const std::string&, const std::string& to) override {
    const auto wide_to = system_name(to);
    if (!wide_to) {
      last_ = cause::not_writable;
      return false;
    }
    const std::size_t name_bytes = wide_to->size() * sizeof(wchar_t);
    std::vector<std::byte> info(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
    auto* rename_info = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
    rename_info->RootDirectory = nullptr;
    rename_info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(rename_info->FileName, wide_to->data(), name_bytes);
    DWORD waited = 0;
    for (DWORD pause = 1; !rename_through(as_handle(file), info); pause = std::min<DWORD>(pause * 2, 100)) {
      const DWORD error = GetLastError();
      if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || waited >= longest_rename_wait_ms) {
        last_ = cause_of_windows_error(error, step::rename);
        return false;
      }
      Sleep(pause);
      waited += pause;
    }
    // As a move written through: the flush of the file puts its new name
    // on disk too (flush_folder tells whether it did).
    rename_flushed_ = FlushFileBuffers(as_handle(file)) != 0;
    return true;
  }
  bool flush_folder(const std::string&) override { return std::exchange(rename_flushed_, true); }
  bool remove(const std::string& name) override { return remove_file(name); }
  std::vector<std::string> names_in(const std::string& folder) override { return names_in_folder(folder); }
  // A live run's new file is open without delete sharing: the delete is
  // refused while that run holds it.
  bool remove_leftover(const std::string& name) override {
    const auto wide = system_name(name);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
      return false;
    }
    return DeleteFileW(wide->c_str()) != 0;
  }
  std::uint64_t run_number() override { return GetCurrentProcessId(); }
  void remove_when_ended(const std::string& name, handle file) override {
    InterlockedExchange(&guarding, 0);
    const auto wide = system_name(name);
    if (name.empty() || !wide || wide->size() >= std::size(guarded_name)) return;
    static const bool handler_set = SetConsoleCtrlHandler(remove_guarded, TRUE) != 0;
    (void)handler_set;
    std::copy(wide->begin(), wide->end(), guarded_name);
    guarded_name[wide->size()] = L'\0';
    guarded_file = as_handle(file);
    InterlockedExchange(&guarding, 1);
  }

 private:
  // How long a rename waits, at most, for another run's look at the file
  // it replaces to end.
  static constexpr DWORD longest_rename_wait_ms = 2000;
  // FileRenameInfoEx and its flags (Windows 10 from 1607 on).
  static constexpr auto rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  static constexpr DWORD replace_if_exists = 0x1;
  static constexpr DWORD posix_semantics = 0x2;

  // One rename of the open file, replacing a file of the name: a POSIX
  // rename where the system has one, else the plain one.
  bool rename_through(HANDLE file, std::vector<std::byte>& info) {
    const auto size = static_cast<DWORD>(info.size());
    if (posix_renames_) {
      set_rename_flags(info, replace_if_exists | posix_semantics);
      if (SetFileInformationByHandle(file, rename_info_ex, info.data(), size)) return true;
      const DWORD error = GetLastError();
      if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
        return false;
      }
      posix_renames_ = false;  // none on this system, or on this volume
    }
    set_rename_flags(info, TRUE);  // ReplaceIfExists, in the flags' place
    return SetFileInformationByHandle(file, FileRenameInfo, info.data(), size) != 0;
  }
  static void set_rename_flags(std::vector<std::byte>& info, DWORD flags) {
    std::memcpy(info.data(), &flags, sizeof flags);
  }
  bool failed(step at) {
    last_ = cause_of_windows_error(GetLastError(), at);
    return false;
  }
  cause last_ = cause::none;
  bool posix_renames_ = true;
  bool rename_flushed_ = true;
};

}  // namespace

output_calls& system_calls() {
  static windows_calls calls;
  return calls;
}

namespace {

// The bytes of an open file, read as read_regular() tells; nothing for
// anything but a file on a disk (a device, a pipe, the console).
std::optional<bytes> read_open(HANDLE file, std::uint64_t limit, file_identity* opened) {
  if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
  if (opened) {
    const auto known = identity_of(file);
    if (!known) return std::nullopt;
    *opened = *known;
  }
  // Measured first: never more than limit + 1 bytes, one past the limit
  // telling a file too large.
  LARGE_INTEGER measured;
  const std::uint64_t most = limit == no_limit ? limit : limit + 1;
  const std::uint64_t size = GetFileSizeEx(file, &measured) ? static_cast<std::uint64_t>(measured.QuadPart) : 0;
  bytes data(static_cast<std::size_t>(std::min(size, most)));
  std::size_t have = 0;
  for (;;) {
    if (have == data.size()) {
      if (have == most) break;
      // Grown since it was measured: read on to its end.
      data.resize(have + static_cast<std::size_t>(std::min<std::uint64_t>(1 << 16, most - have)));
    }
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(data.size() - have, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, data.data() + have, asked, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    have += got;
  }
  data.resize(have);
  return data;
}

}  // namespace

// Shared for deleting too: another run's rename over the file is not held
// up by the read, which reads on in the older file.
std::optional<bytes> read_regular(const std::string& name, std::uint64_t limit, file_identity* opened) {
  const auto wide = system_name(name);
  if (!wide) return std::nullopt;
  const HANDLE file =
      CreateFileW(wide->c_str(), GENERIC_READ, any_sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  auto data = read_open(file, limit, opened);
  CloseHandle(file);
  return data;
}

bool is_regular(const std::string& name) {
  const auto wide = windows_text::wide(name);
  struct _stat64 info;
  return wide && _wstat64(wide->c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

std::optional<std::uint64_t> regular_size(const std::string& name) {
  const auto wide = windows_text::wide(name);
  struct _stat64 info;
  if (!wide || _wstat64(wide->c_str(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<file_identity> identity_of(const std::string& name) {
  // Opened for no access at all, folders included, so that nothing is
  // refused for being in use.
  const auto wide = system_name(name);
  if (!wide) return std::nullopt;
  const HANDLE handle =
      CreateFileW(wide->c_str(), 0, any_sharing, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto known = identity_of(handle);
  CloseHandle(handle);
  return known;
}

std::vector<std::string> current_folder_names() { return names_in_folder("."); }

bool remove_file(const std::string& name) {
  const auto wide = system_name(name);
  return wide && DeleteFileW(wide->c_str());
}

}  // namespace files::platform

namespace files {

std::string name_from_text(std::string_view bytes) { return windows_text::as_utf8(bytes, CP_ACP); }

}  // namespace files

namespace files::platform {

namespace {

// The file whose lock a run holds in a folder: a folder takes no lock on
// Windows. It stays, empty, after the runs; no run removes it, as a run
// waiting for its lock holds it open.
constexpr std::string_view lock_file_name = "diskcarve-diskweave.lock";

}  // namespace

lock_state lock_folder(const std::string& folder, bool wait, lock_handle& held) {
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  const auto wide = windows_text::wide(folder + (separated ? "" : "\\") + std::string(lock_file_name));
  if (!wide) return lock_state::none;
  // No delete sharing: the file cannot be removed, and another made in its
  // place, while a run holds or waits for its lock.
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lock_state::none;
  OVERLAPPED at{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &at)) {
    held = reinterpret_cast<lock_handle>(file);
    return lock_state::held;
  }
  const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
  CloseHandle(file);
  return busy ? lock_state::busy : lock_state::none;
}

void unlock_folder(lock_handle held) {
  if (held != -1) CloseHandle(reinterpret_cast<HANDLE>(held));
}

file_kind kind_of(const std::string& name) {
  const auto wide = windows_text::wide(name);
  if (!wide) return file_kind::none;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return file_kind::folder;
  // Opened for no access, so that a pipe's or a device's open does not wait.
  const HANDLE file = CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return attributes == INVALID_FILE_ATTRIBUTES ? file_kind::none : file_kind::other;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (type == FILE_TYPE_DISK) return file_kind::regular;
  if (type == FILE_TYPE_PIPE) return file_kind::fifo;
  if (type == FILE_TYPE_CHAR) return file_kind::device;
  return file_kind::other;
}

}  // namespace files::platform
