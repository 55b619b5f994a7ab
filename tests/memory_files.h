// Files held in memory, for tests, fuzzers and the benchmark's generator;
// they behave as the real files do (the table of the file system test keeps
// the two alike).
#pragma once

#include <map>
#include <set>
#include <string>

#include "shared/files.h"

namespace files {

// Names in `folders` stand for folders: they can be neither read nor
// created. Names in `read_only` cannot be created. Names in `full` stand
// for a full disk's device: they can be created but take no byte, and are
// not files to read.
//
// Every operation (read, readable, create, write, close, remove) is counted; the
// one numbered `fail_at` (from 1) fails as if the disk had refused it, and
// `failed` then tells which it was, as "write 00.dka".
class memory_file_system final : public file_system {
 public:
  std::map<std::string, bytes> contents;
  std::set<std::string> folders;
  std::set<std::string> read_only;
  std::set<std::string> full;
  int fail_at = 0;
  int operations = 0;
  std::string failed;
  // Every name that an operation was asked for.
  std::set<std::string> touched;
  // Names that are links: each stands for the name it maps to. A name's
  // identity is the name it stands for, without "./" in front; "." is the
  // current folder. Looking at identities is not an operation counted.
  std::map<std::string, std::string> links;

  std::optional<bytes> read(const std::string& name) override;
  bool readable(const std::string& name) override;
  std::unique_ptr<output_file> create(const std::string& name) override;
  std::optional<file_identity> identity(const std::string& name) override;
  bool may_have_other_names(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;

  // Counts one operation; true when it is the one to fail.
  bool injected_failure(const char* operation, const std::string& name);

 private:
  bool is_file(const std::string& name) const;
};

}  // namespace files
