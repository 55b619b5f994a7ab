// The one way the programs reach files: whole-file reads, the identity of
// what a name stands for, and one output file on every platform.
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

// Why a step of an output failed, from the system's own error.
enum class cause {
  none,
  // The name's file takes no write (a folder, a read-only file, a device),
  // or its folder is not there.
  not_writable,
  no_space,         // no free bytes or no free inodes
  name_too_long,    // longer than the file system takes
  write_protected,  // a read-only file system, or a folder that refuses
  in_use,           // held open by another program (Windows)
  folder_changed,   // the new file's name no longer stands for it
  exists,           // an exclusive create met a name that is there
  other,
};

// The step of an output that a system error comes from: its meaning
// differs with the step (a refusal to open the file, to add it to its
// folder, or to rename over a file held open).
enum class step { open, make, write, rename };
// The cause that each platform's errors give at a step: errno values, and
// Windows error codes (both tables are read on every system, for tests).
cause cause_of_errno(int error, step at);
cause cause_of_windows_error(std::uint32_t error, step at);

// The handful of system calls that an output_file makes: each platform
// (files_posix.cc, files_windows.cc) supplies them, and so does the memory
// file system of the tests, so that output_file's own code is what runs.
class output_calls {
 public:
  using handle = std::intptr_t;
  enum class found { file, null_device, refused, absent };
  // How open() opens: a file that is there, or a new file (never an
  // existing one), or the run's own new file, which a lock marks as held
  // by a live run as long as it is open.
  enum class making { existing, new_file, own_new_file };
  struct opened {
    found what = found::absent;
    handle file = -1;  // for a file or the null device
    // The permission bits of a file that was there (0 elsewhere).
    std::uint32_t permissions = 0;
    // The file that was there, as the open found it.
    std::optional<file_identity> identity = std::nullopt;
  };
  virtual ~output_calls() = default;
  // Opens the name for writing without waiting: an existing regular file
  // that is not marked read-only, or the null device; `refused` for
  // anything else that is there (a folder, a FIFO, a read-only file).
  // A new file made holds `permissions` (0: the system's default).
  virtual opened open(const std::string& name, making how, std::uint32_t permissions) = 0;
  // Writes data from pos on; false when not all of it reached the file,
  // `reached` then telling how much did.
  virtual bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) = 0;
  virtual bool cut(handle file, std::uint64_t size) = 0;
  // Puts the file's bytes on disk (fsync, FlushFileBuffers).
  virtual bool flush(handle file) = 0;
  virtual bool close(handle file) = 0;
  // The cause of the last call above, or of rename_over, that failed.
  virtual cause last_cause() = 0;
  virtual std::optional<file_identity> identity(handle file) = 0;
  // The file or folder that the name stands for, links followed.
  virtual std::optional<file_identity> identity(const std::string& name) = 0;
  // Whether the name itself, no link followed, stands for the open file.
  virtual bool stands_for(const std::string& name, handle file) = 0;
  // The name of the file that the name stands for after its links, in the
  // folder where each link stands; the name itself where it is no link.
  virtual std::string target(const std::string& name) = 0;
  // Renames from over to in one step, replacing a file of that name.
  virtual bool rename_over(const std::string& from, const std::string& to) = 0;
  // Whether a file may be renamed while it is open (not on Windows, where
  // the run's own new file refuses it).
  virtual bool renames_open_files() = 0;
  // Puts the folder's entries of the name on disk (outside Windows).
  virtual bool flush_folder(const std::string& name) = 0;
  virtual bool remove(const std::string& name) = 0;
  // The names of the folder's entries; none where it cannot be read.
  virtual std::vector<std::string> names_in(const std::string& folder) = 0;
  // Removes the name only where it is a regular file, not a link, that no
  // live run holds as its own new file.
  virtual bool remove_leftover(const std::string& name) = 0;
  // A number that no other run now running has (the process's).
  virtual std::uint64_t run_number() = 0;
  // While the run's own new file of this name is open, a run ended by a
  // signal or a closed console closes and removes it first; "" when there
  // is none any more.
  virtual void remove_when_ended(const std::string& name, handle file) = 0;
};

// The new files that an output replacing `name` is written to, in the
// folder where name stands: its last part (shortened past 200 bytes), the
// suffix, then the run's number and a count, as "x.fds.diskweave-part-42-1",
// a form that is no list, dump file or image.
inline constexpr std::string_view new_file_suffix = ".diskweave-part-";
std::string new_file_stem(const std::string& name);
std::string new_file_name(const std::string& name, std::uint64_t run, std::uint64_t count);
// Whether the last part of a folder's entry has the form of a new file of
// the stem's last part.
bool is_new_file_of(std::string_view stem_last, std::string_view entry);

// One output file, the same on every platform.
// - An output opened to replace (file_system::replace) writes to a new file
//   of its own beside the name (new_file_name(), made exclusively, so that
//   no other run opens, removes or renames it), which has the older file's
//   permission bits. close() flushes it to disk, checks that its name still
//   stands for it, and renames it over the name in one step, then flushes
//   the folder: the name holds the older file or the whole new one, never
//   a mix. A failure before the rename, or abandon(), removes the new
//   file: an older file stays as it was, and where there was none, none is
//   left. A name that is a link keeps its link: the file it points to is
//   replaced, in its own folder. The null device is written directly. A
//   failed flush of the folder after the rename is no failure: the new
//   file is in place, and folder_unflushed() tells it.
// - New files that earlier runs left (ended before their rename) are
//   removed at the open, where no live run holds them.
// - An output opened in place (file_system::create) keeps an existing
//   file's bytes until the first write, which replaces them: from then on
//   it holds only bytes written by the run. close() cuts it to the bytes
//   that reached it. abandon() before any write leaves the name as the open
//   found it: an existing file with its bytes, and no file where the open
//   made one.
// A failed write is reported by close() too, whatever write() said;
// failure() then tells its cause.
class output_file {
 public:
  // Nothing when the name cannot be written; `why` then tells why.
  static std::unique_ptr<output_file> open(output_calls& calls, const std::string& name, bool replacing,
                                           cause& why);
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Appends all of data; false when not all of it could be written.
  bool write(std::span<const std::uint8_t> data);
  // Writes data over bytes already written, from pos on.
  bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data);
  // In place: cuts the file to what was written and closes it. Replacing:
  // flushes the new file; then, when `may_replace` (given the file that
  // the name now stands for, after its links) agrees, renames it over the
  // name and flushes the folder, else removes it. False when any step
  // before the rename failed or may_replace refused.
  template <typename Check>
  bool close(Check may_replace) {
    if (!finish_writing()) return false;
    if (!replacing_ || new_name_.empty()) return true;
    if (!may_replace(calls_.identity(target_))) {
      abandon();
      return false;
    }
    return put_in_place();
  }
  bool close() {
    return close([](const std::optional<file_identity>&) { return true; });
  }
  // The file opened: in place, the file that the open found (nothing for
  // one it made); replacing, the file that the name stood for when it was
  // opened.
  std::optional<file_identity> identity() const { return identity_; }
  // Whether no file was there to be opened, which then is no file read before.
  bool created() const { return created_; }
  // Why a write or the close failed.
  cause failure() const { return failure_; }
  // Replaced: the new file is in place, but its folder could not be put on
  // disk, so that the rename may not be there yet.
  bool folder_unflushed() const { return folder_unflushed_; }
  // Leaves the name as it was (see above).
  void abandon();

 private:
  output_file(output_calls& calls) : calls_(calls) {}
  bool open_new_file(std::uint32_t permissions, cause& why);
  void remove_leftovers();
  bool finish_writing();
  bool put_in_place();
  bool cut_to_written();
  bool failed(bool done);
  bool lost_new_file();
  void close_file();

  output_calls& calls_;
  output_calls::handle file_ = -1;
  bool regular_ = false;
  bool replacing_ = false;
  bool stale_ = false;  // in place: bytes past the written ones may stand
  bool created_ = false;
  bool ok_ = true;
  bool folder_unflushed_ = false;
  cause failure_ = cause::none;
  std::uint64_t written_ = 0;
  std::string target_;    // replacing: the name after its links
  std::string new_name_;  // replacing: the new file, until it is renamed or removed
  std::string made_;      // in place: the file that the open made
  std::optional<file_identity> identity_;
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
  // folder, a device, a FIFO). `opened`, where given, receives the identity
  // of the file read, from the opened file.
  virtual std::optional<bytes> read(const std::string& name, std::uint64_t limit, file_identity* opened) = 0;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit) { return read(name, limit, nullptr); }
  std::optional<bytes> read(const std::string& name) { return read(name, no_limit, nullptr); }
  // Whether the name stands for a regular file, links followed, whether it
  // can be read or not: a file that is there but cannot be read is told
  // apart from no file (nothing, a folder, a FIFO, a device).
  virtual bool is_regular_file(const std::string& name) = 0;
  // Opens the file for writing in place (see output_file), creating it
  // when it does not exist. Nothing for a folder, a read-only file, or
  // anything that is not a regular file except the null device; the open
  // never waits.
  std::unique_ptr<output_file> create(const std::string& name);
  // Opens an output that replaces the file of the name when it is closed
  // (see output_file); the same refusals as create(), and a folder that
  // cannot take the new file (`why` tells which).
  std::unique_ptr<output_file> replace(const std::string& name, cause& why);
  // The file or folder that the name stands for, links followed; nothing
  // when there is none.
  virtual std::optional<file_identity> identity(const std::string& name) = 0;
  // The names of the current folder's entries.
  virtual std::vector<std::string> current_folder_names() = 0;
  // Removes the file (a link: the link itself); false when nothing was
  // removed: no such file, a folder, or the system refused.
  virtual bool remove(const std::string& name) = 0;
  // The system calls of outputs.
  virtual output_calls& calls() = 0;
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
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, file_identity* opened) override;
  bool is_regular_file(const std::string& name) override;
  std::optional<file_identity> identity(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;
  output_calls& calls() override;
};

}  // namespace files
