// Files on Windows: names are UTF-8 and opened through the wide API, so
// that any script names a file.
#include <windows.h>
#include <sys/stat.h>

#include <cstdio>

#include "shared/files_platform.h"
#include "shared/windows_text.h"

namespace files::platform {

namespace {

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

}  // namespace

std::unique_ptr<output_file> open_output(const std::string& name) {
  const auto wide = windows_text::wide(name);
  std::FILE* file = wide ? _wfopen(wide->c_str(), L"wb") : nullptr;
  if (!file) return nullptr;
  return std::make_unique<real_output_file>(file);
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
  const auto wide = windows_text::wide(name);
  if (!wide) return std::nullopt;
  const HANDLE handle = CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return file_identity{info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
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
