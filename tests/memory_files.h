// Files held in memory, for tests, fuzzers and the benchmark's generator;
// they behave as the real files do (the table of the file system test keeps
// the two alike).
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"

namespace files {

// Names in `folders` stand for folders: they can be neither read nor
// created. Names in `read_only` cannot be created. Names in `full` stand
// for outputs on a full disk: they can be created but take no byte, and are
// not files to read. Names in `unreadable` are files that cannot be read:
// they are there, but neither read nor readable. Names in `devices` stand for devices other than the
// null device, FIFOs or sockets: neither read nor created.
//
// Every operation (read, readable, create, write, close, remove) is counted; the
// one numbered `fail_at` (from 1) fails as if the disk had refused it, and
// `failed` then tells which it was, as "write 00.dka". A write that fails
// so takes the first `partial_write` bytes of its data first, as a disk
// that fills part-way through a write.
//
// An output follows the contract of output_file: an existing file keeps
// its bytes until the first write, and close() cuts it to what was written.
class memory_file_system final : public file_system {
 public:
  std::map<std::string, bytes> contents;
  std::set<std::string> folders;
  std::set<std::string> read_only;
  std::set<std::string> full;
  std::set<std::string> devices;
  std::set<std::string> unreadable;
  int fail_at = 0;
  std::size_t partial_write = 0;
  int operations = 0;
  std::string failed;
  // Every name that an operation was asked for.
  std::set<std::string> touched;
  // Names that are links: each stands for the name it maps to. A name's
  // identity is the name it stands for, without "./" in front; "." is the
  // current folder. Looking at identities is not an operation counted.
  std::map<std::string, std::string> links;

  using file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit) override;
  bool readable(const std::string& name) override;
  bool is_regular_file(const std::string& name) override;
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
