// Runs a built program in a scratch folder, the way a user would: standard
// input given, console captured, every file of the folder read back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture {

using bytes = std::vector<std::uint8_t>;
using folder_files = std::map<std::string, bytes>;

struct run_result {
  int status = -1;
  std::string console;
};

class scratch_folder {
 public:
  // A new, empty folder named after the test under the scratch root.
  scratch_folder(const std::string& root, const std::string& name);

  const std::string& path() const { return path_; }
  void write(const std::string& name, const bytes& data) const;
  void write(const std::string& name, const std::string& data) const;
  // Every regular file, by name (folders and links left out).
  folder_files files() const;
  run_result run(const std::string& program, const std::string& input) const;

 private:
  std::string path_;
};

}  // namespace fixture
