// The command line on Windows: read as UTF-16 (a name dropped on the
// program in Explorer comes as its full path, in any script), kept as
// UTF-8 inside the programs.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/command_line.h"
#include "platform/windows_text.h"

namespace command_line {

std::vector<std::string> arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(windows_text::utf8(wide[i]));
  LocalFree(wide);
  return out;
}

bool is_folder(const std::string& name) {
  const auto wide = windows_text::wide(name);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool enter_folder(const std::string& folder) {
  const auto wide = windows_text::wide(folder);
  return wide && SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::optional<std::string> full_name(const std::string& name) {
  const auto wide = windows_text::wide(name);
  if (!wide) return std::nullopt;
  const DWORD length = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide->c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return std::nullopt;
  full.resize(written);
  return windows_text::utf8(full);
}

bool has_manual_pages() { return false; }

}  // namespace command_line
