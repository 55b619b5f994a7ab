// Runs a built program in a scratch folder, the way a user would: standard
// input given, console captured, every file of the folder read back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace fixture {

using folder_files = std::map<std::string, bytes>;

// The empty file that the Windows programs lock a folder by, which stays
// after their runs: no file of theirs to compare.
inline constexpr const char* windows_lock_file = "diskcarve-diskweave.lock";

struct run_result {
  int status = -1;
  std::string console;      // as the Linux programs show it
  std::string raw_console;  // every byte as the program wrote it
};

class scratch_folder {
 public:
  // A new, empty folder named after the test under the scratch root.
  scratch_folder(const std::string& root, const std::string& name);

  const std::string& path() const { return path_; }
  void write(const std::string& name, const bytes& data) const;
  void write(const std::string& name, const std::string& data) const;
  // Every regular file, by name (folders and links left out, and the
  // Windows programs' lock file, see windows_lock_file).
  folder_files files() const;
  // Runs the command (a program's quoted path, perhaps behind a runner).
  run_result run(const std::string& command, const std::string& input) const;

 private:
  std::string path_;
};

// The console of a Windows program as the Linux one shows it: CR LF as LF,
// the command interpreter's pause prompt as the programs' own.
std::string as_linux_console(std::string text);

}  // namespace fixture
