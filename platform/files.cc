/*
 * Stands between callers and the platform's file calls: a name holding a NUL byte, and in some
 * methods an empty one, is answered here with nothing, null or false, and the rest is passed on
 * unchanged.
 */
#include "platform/files.h"

#include "platform/files_platform.h"

namespace files {

bool finish(output_file& file, std::span<const std::uint8_t> data) {
  const bool written = file.write(data);
  // close() comes first in the condition so that the file is closed even after a failed write;
  // with the operands swapped, a failed write would skip it.
  return file.close() && written;
}

namespace {

// A std::string may hold a NUL, but a system call that takes a C string ends the name there:
// "a.fds\0b" would reach the file "a.fds".
bool has_nul(const std::string& name) { return name.find('\0') != std::string::npos; }

}  // namespace

std::optional<bytes> real_file_system::read(const std::string& name, std::uint64_t limit) {
  if (has_nul(name)) return std::nullopt;
  return platform::read_regular(name, limit);
}

bool real_file_system::readable(const std::string& name) { return !has_nul(name) && platform::is_readable(name); }

bool real_file_system::is_regular_file(const std::string& name) {
  return !name.empty() && !has_nul(name) && platform::is_regular(name);
}

std::unique_ptr<output_file> real_file_system::create(const std::string& name) {
  // Null is a normal answer here, so a caller tests it before handing the file to finish(), which
  // takes a reference.
  if (name.empty() || has_nul(name)) return nullptr;
  return platform::open_output(name);
}

std::optional<file_identity> real_file_system::identity(const std::string& name) {
  if (name.empty() || has_nul(name)) return std::nullopt;
  return platform::identity_of(name);
}

bool real_file_system::may_have_other_names(const std::string& name) {
  return !has_nul(name) && platform::may_have_other_names(name);
}

std::vector<std::string> real_file_system::current_folder_names() { return platform::current_folder_names(); }

bool real_file_system::remove(const std::string& name) {
  return !name.empty() && !has_nul(name) && platform::remove_file(name);
}

}  // namespace files
