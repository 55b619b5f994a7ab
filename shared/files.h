// The one way the programs reach files: whole-file reads, and writes that
// go to disk as the run produces them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"

namespace files {

// A file opened for writing. From its first write on, it holds exactly the
// bytes written to it, none of an earlier file of that name.
class output_file {
 public:
  virtual ~output_file() = default;
  // Appends all of data; false when not all of it could be written.
  virtual bool write(std::span<const std::uint8_t> data) = 0;
  // Writes data over bytes already written, from pos on.
  virtual bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) = 0;
  // False when the file could not be completed.
  virtual bool close() = 0;
};

// What a name stands for on disk, however the name is spelled: the device
// and inode outside Windows, the volume serial number and file index on it.
struct file_identity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const file_identity&) const = default;
};

class file_system {
 public:
  virtual ~file_system() = default;
  // The whole file, or nothing when it is not a regular file that can be
  // opened and read (a missing file, a folder, a device).
  virtual std::optional<bytes> read(const std::string& name) = 0;
  // Whether read() would find a file to read.
  virtual bool readable(const std::string& name) = 0;
  // Opens the file for writing, creating it when it does not exist; nothing
  // for a folder or a read-only file. Outside Windows an existing file is
  // written over in place, keeping its bytes until the first write, so that
  // re-runs need not empty files first; on Windows it is emptied at once.
  virtual std::unique_ptr<output_file> create(const std::string& name) = 0;
  // The file or folder that the name stands for, links followed; nothing
  // when there is none.
  virtual std::optional<file_identity> identity(const std::string& name) = 0;
  // Whether the file that the name stands for may have names other than
  // this one: the name is a symbolic link, or the file has more than one
  // hard link.
  virtual bool may_have_other_names(const std::string& name) = 0;
  // The names of the current folder's entries.
  virtual std::vector<std::string> current_folder_names() = 0;
  // Removes the file (a link: the link itself); false when nothing was
  // removed: no such file, a folder, or the system refused.
  virtual bool remove(const std::string& name) = 0;
};

// Writes data to the file in one write and closes it; true when both worked.
bool finish(output_file& file, std::span<const std::uint8_t> data);

// A file that a run builds in memory and puts on disk as it goes: the bytes
// built so far are written before each wait (so that a run ended there
// leaves them) and at the end. Write failures are kept until close().
class file_in_progress {
 public:
  bool open(file_system& fs, const std::string& name);
  bool is_open() const { return file_ != nullptr; }
  // Writes what `all`, the whole file as built so far, holds past the bytes
  // already written.
  void write_so_far(std::span<const std::uint8_t> all);
  // Writes data over bytes already written.
  void write_at(std::uint64_t pos, std::span<const std::uint8_t> data);
  // Writes the rest and closes; false when any write or the close failed.
  bool close(std::span<const std::uint8_t> all);

 private:
  std::unique_ptr<output_file> file_;
  std::size_t written_ = 0;
  bool started_ = false;
  bool ok_ = true;
};

// Files of the current folder.
class real_file_system final : public file_system {
 public:
  std::optional<bytes> read(const std::string& name) override;
  bool readable(const std::string& name) override;
  std::unique_ptr<output_file> create(const std::string& name) override;
  std::optional<file_identity> identity(const std::string& name) override;
  bool may_have_other_names(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;
};

}  // namespace files
