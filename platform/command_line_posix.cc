// The command line outside Windows: the arguments are the bytes the shell
// gives, names in them as in any other call.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/command_line.h"

namespace command_line {

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

bool is_folder(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool enter_folder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

std::optional<std::string> full_name(const std::string& name) {
  if (name.starts_with('/')) return name;
  std::string folder(4096, '\0');
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) return std::nullopt;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  if (name == ".") return folder;
  return folder + "/" + name;
}

bool has_manual_pages() { return true; }

}  // namespace command_line
