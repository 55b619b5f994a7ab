// The one way the programs reach files: whole-file reads, and output files.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"

namespace files {

// What a name stands for on disk, however the name is spelled: the device
// and inode outside Windows, the volume serial number and file index on it.
struct file_identity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const file_identity&) const = default;
};

// A file opened for writing, the same on every platform:
// - opening an existing file keeps its bytes;
// - the run's first write replaces them: from then on the file holds only
//   bytes written by the run;
// - close() cuts the file to the count of bytes that reached it, so that a
//   write that fails part-way leaves no byte of an earlier file;
// - a failed write is reported by close() too, whatever write() said;
// - abandon(), before any write, leaves the name as the open found it: an
//   existing file with its bytes, and no file where the open made one.
class output_file {
 public:
  virtual ~output_file() = default;
  // Appends all of data; false when not all of it could be written.
  virtual bool write(std::span<const std::uint8_t> data) = 0;
  // Writes data over bytes already written, from pos on.
  virtual bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) = 0;
  // Cuts the file to what was written and closes it; false when any write,
  // the cut or the close failed.
  virtual bool close() = 0;
  // The file actually opened, whatever name led to it.
  virtual std::optional<file_identity> identity() = 0;
  // Whether the open made the file, which then is no file read before.
  virtual bool created() const = 0;
  // Closes a file that nothing was written to as the open found it (see
  // above): for a name opened only to learn that it can be written, or a
  // file opened that must not be written after all.
  virtual void abandon() = 0;
};

// No limit on the bytes that read() takes.
inline constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

class file_system {
 public:
  virtual ~file_system() = default;
  // The file, measured before it is read: the whole of it when it holds at
  // most `limit` bytes, else only its first limit + 1 bytes, so that the
  // caller tells a file too large without reading it whole. Nothing when it
  // is not a regular file that can be opened and read (a missing file, a
  // folder, a device, a FIFO).
  virtual std::optional<bytes> read(const std::string& name, std::uint64_t limit) = 0;
  std::optional<bytes> read(const std::string& name) { return read(name, no_limit); }
  // Whether read() would find a file to read.
  virtual bool readable(const std::string& name) = 0;
  // Whether the name stands for a regular file, links followed, whether it
  // can be read or not: a file that is there but cannot be read is told
  // apart from no file (nothing, a folder, a FIFO, a device).
  virtual bool is_regular_file(const std::string& name) = 0;
  // Opens the file for writing (see output_file), creating it when it does
  // not exist. Nothing for a folder, a read-only file, or anything that is
  // not a regular file (a FIFO, a socket, a device) except the null device;
  // the open never waits.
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

// A file's name as a text file of the user's holds it (except.txt): on
// Windows, UTF-8 where its bytes form UTF-8 (a byte-order mark dropped),
// else text in the ANSI code page of older editors, made UTF-8; elsewhere
// the bytes.
std::string name_from_text(std::string_view bytes);

// Writes data to the file in one write and closes it; true when both worked.
bool finish(output_file& file, std::span<const std::uint8_t> data);

// Files of the current folder.
class real_file_system final : public file_system {
 public:
  using file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit) override;
  bool readable(const std::string& name) override;
  bool is_regular_file(const std::string& name) override;
  std::unique_ptr<output_file> create(const std::string& name) override;
  std::optional<file_identity> identity(const std::string& name) override;
  bool may_have_other_names(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;
};

}  // namespace files
