// The one way the programs reach files: whole-file reads and whole-file
// writes, on the real disk or in memory for tests and fuzzers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace files {

using bytes = std::vector<std::uint8_t>;

// A file created (or emptied) for writing.
class output_file {
 public:
  virtual ~output_file() = default;
  // Appends all of data; false when not all of it could be written.
  virtual bool write(std::span<const std::uint8_t> data) = 0;
  // False when the file could not be completed.
  virtual bool close() = 0;
};

class file_system {
 public:
  virtual ~file_system() = default;
  // The whole file, or nothing when it cannot be opened or read.
  virtual std::optional<bytes> read(const std::string& name) = 0;
  // Whether the file can be opened for reading.
  virtual bool readable(const std::string& name) = 0;
  // Creates the file, or empties an existing one; nothing on failure.
  virtual std::unique_ptr<output_file> create(const std::string& name) = 0;
};

// Writes data to the file in one write and closes it; true when both worked.
bool finish(output_file& file, std::span<const std::uint8_t> data);

// Files of the current folder.
class real_file_system final : public file_system {
 public:
  std::optional<bytes> read(const std::string& name) override;
  bool readable(const std::string& name) override;
  std::unique_ptr<output_file> create(const std::string& name) override;
};

// Files held in memory. Names in `folders` stand for folders: they can be
// neither read nor created. Names in `read_only` cannot be created. Names
// in `full` can be created but take no byte, like a full disk.
//
// Every operation (read, readable, create, write, close) is counted; the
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

  std::optional<bytes> read(const std::string& name) override;
  bool readable(const std::string& name) override;
  std::unique_ptr<output_file> create(const std::string& name) override;

  // Counts one operation; true when it is the one to fail.
  bool injected_failure(const char* operation, const std::string& name);
};

}  // namespace files
