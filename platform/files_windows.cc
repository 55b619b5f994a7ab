// Files on Windows: names are UTF-8 and opened through the wide API, so
// that any script names a file.
#include <windows.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/files_platform.h"
#include "platform/windows_text.h"

namespace files::platform {

namespace {

std::optional<file_identity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return file_identity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Writes as much of data as the file takes, from its file pointer; the
// count of bytes that reached it.
std::size_t write_all(HANDLE handle, std::span<const std::uint8_t> data) {
  std::size_t reached = 0;
  while (reached < data.size()) {
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(data.size() - reached, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(handle, data.data() + reached, asked, &done, nullptr) || done == 0) break;
    reached += done;
  }
  return reached;
}

bool move_to(HANDLE handle, std::uint64_t pos) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(pos);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

// An existing file is opened as it is and written over from its start:
// it keeps its bytes until the first write, which cuts it to what was
// written, as the close does. Each write reaches the file at once: the run
// may end at the next pause.
class real_output_file final : public output_file {
 public:
  real_output_file(HANDLE handle, bool existed, bool regular, std::wstring name)
      : handle_(handle), regular_(regular), stale_(existed && regular), created_(!existed), name_(std::move(name)) {}
  ~real_output_file() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool write(std::span<const std::uint8_t> data) override {
    const std::size_t reached = write_all(handle_, data);
    written_ += reached;
    ok_ = reached == data.size() && ok_;
    // The first write replaces the earlier file's bytes.
    const bool cut = cut_to_written();
    return reached == data.size() && cut;
  }
  bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) override {
    const bool written = (!regular_ || move_to(handle_, pos)) && write_all(handle_, data) == data.size();
    const bool back = !regular_ || move_to(handle_, written_);
    ok_ = written && back && ok_;
    return written && back;
  }
  bool close() override {
    // Whatever the writes did, the file ends where the run's bytes end.
    stale_ = stale_ || !ok_;
    const bool cut = cut_to_written();
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok_ && cut && closed;
  }
  std::optional<file_identity> identity() override { return identity_of(handle_); }
  bool created() const override { return created_ && regular_; }
  void abandon() override {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    // Only a file that this open made: a device (NUL) is never one, even
    // where the open does not say that it existed.
    if (created_ && regular_) DeleteFileW(name_.c_str());
  }

 private:
  // Cuts the file to the bytes written, where it may hold others: an
  // earlier file's, or those past a write that failed part-way.
  bool cut_to_written() {
    if (!stale_ || !regular_) return true;
    stale_ = !(move_to(handle_, written_) && SetEndOfFile(handle_));
    return !stale_;
  }

  HANDLE handle_;
  bool regular_;
  bool stale_;
  bool created_;
  std::wstring name_;
  bool ok_ = true;
  std::uint64_t written_ = 0;
};

// NUL, the null device, in any letter case and with the device prefix.
bool names_null_device(const std::wstring& name) {
  std::wstring plain = name;
  if (plain.starts_with(L"\\\\.\\") || plain.starts_with(L"\\\\?\\")) plain.erase(0, 4);
  return plain.size() == 3 && (plain[0] | 0x20) == L'n' && (plain[1] | 0x20) == L'u' && (plain[2] | 0x20) == L'l';
}

}  // namespace

std::unique_ptr<output_file> open_output(const std::string& name) {
  const auto wide = windows_text::wide(name);
  if (!wide) return nullptr;
  // Opened as it is, never emptied: a folder or a read-only file is refused
  // here, and a pipe's open does not wait.
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  const DWORD type = GetFileType(handle);
  const bool regular = type == FILE_TYPE_DISK;
  if (!regular && !(type == FILE_TYPE_CHAR && names_null_device(*wide))) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<real_output_file>(handle, existed, regular, *wide);
}

namespace {

// An open regular file, or nothing.
std::FILE* open_regular(const std::string& name) {
  const auto wide = windows_text::wide(name);
  std::FILE* file = wide ? _wfopen(wide->c_str(), L"rb") : nullptr;
  if (!file) return nullptr;
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace

std::optional<bytes> read_regular(const std::string& name, std::uint64_t limit) {
  std::FILE* file = open_regular(name);
  if (!file) return std::nullopt;
  // Measured first: never more than limit + 1 bytes, one past the limit
  // telling a file too large.
  struct _stat64 info;
  const std::uint64_t most = limit == no_limit ? limit : limit + 1;
  const std::uint64_t size = _fstat64(_fileno(file), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  bytes data;
  data.reserve(static_cast<std::size_t>(std::min(size, most)));
  std::uint8_t chunk[1 << 16];
  std::size_t got;
  while (data.size() < most &&
         (got = std::fread(chunk, 1, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, most - data.size())),
                           file)) > 0) {
    data.insert(data.end(), chunk, chunk + got);
  }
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

bool is_regular(const std::string& name) {
  const auto wide = windows_text::wide(name);
  struct _stat64 info;
  return wide && _wstat64(wide->c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

std::optional<file_identity> identity_of(const std::string& name) {
  // Opened for no access at all, folders included, so that nothing is
  // refused for being in use.
  const auto wide = windows_text::wide(name);
  if (!wide) return std::nullopt;
  const HANDLE handle = CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto known = identity_of(handle);
  CloseHandle(handle);
  return known;
}

// Windows gives no sure way to learn this of a name: a symbolic link of
// another system (under wine, say) shows as a plain file of one link. Any
// existing file may then have other names, and is compared with the
// folder's dump files.
bool may_have_other_names(const std::string& name) { return identity_of(name).has_value(); }

std::vector<std::string> current_folder_names() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(windows_text::utf8(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

bool remove_file(const std::string& name) {
  const auto wide = windows_text::wide(name);
  return wide && DeleteFileW(wide->c_str());
}

}  // namespace files::platform

namespace files {

std::string name_from_text(std::string_view bytes) { return windows_text::as_utf8(bytes, CP_ACP); }

}  // namespace files
