// What each platform provides behind the real file system: one file a
// platform, files_posix.cc and files_windows.cc. Names are UTF-8 on Windows,
// bytes elsewhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace files::platform {

// A regular file, measured before it is read: at most limit + 1 bytes of
// it (see file_system::read), or nothing; `opened`, where given, receives
// the identity of the file opened.
std::optional<bytes> read_regular(const std::string& name, std::uint64_t limit, file_identity* opened);
// Whether the name stands for a regular file, links followed, readable or not.
bool is_regular(const std::string& name);
std::optional<file_identity> identity_of(const std::string& name);
std::vector<std::string> current_folder_names();
bool remove_file(const std::string& name);
// The system calls of outputs (see output_calls).
output_calls& system_calls();

}  // namespace files::platform
