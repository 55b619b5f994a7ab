// The one way the programs reach files: whole-file reads, the identity of
// what a name stands for, and one output file on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_platform.h"
#include "shared/bytes.h"

namespace files {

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
    if (!ready_ && !finish_writing()) return false;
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
  // Replacing: flushes and checks the new file now, so that close() only
  // renames it; false, the new file removed, where that fails.
  bool ready() { return ready_ = ready_ || finish_writing(); }
  // In place: puts the bytes written so far on disk now.
  bool flush();
  // In place: close() puts the file's bytes on disk, at once or with the
  // others at file_system::flush_pending() (see output_calls::flush_soon).
  // Replacing: so does ready(), and the caller calls flush_pending()
  // before close() renames the new file.
  void flush_when_closed() { flush_when_closed_ = true; }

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
  bool flush_when_closed_ = false;
  bool ready_ = false;
  cause failure_ = cause::none;
  std::uint64_t written_ = 0;
  std::string target_;    // replacing: the name after its links
  std::string new_name_;  // replacing: the new file, until it is renamed or removed
  std::string made_;      // in place: the file that the open made
  std::optional<file_identity> identity_;
};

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
  // The size of the regular file of the name, for a file too large to be
  // read whole; nothing where it is not known.
  virtual std::optional<std::uint64_t> size_of(const std::string&) { return std::nullopt; }
  // Opens the file for writing in place (see output_file), creating it
  // when it does not exist. Nothing for a folder, a read-only file, or
  // anything that is not a regular file except the null device; the open
  // never waits.
  std::unique_ptr<output_file> create(const std::string& name);
  std::unique_ptr<output_file> create(const std::string& name, cause& why);
  // Opens an output that replaces the file of the name when it is closed
  // (see output_file); the same refusals as create(), and a folder that
  // cannot take the new file (`why` tells which).
  std::unique_ptr<output_file> replace(const std::string& name, cause& why);
  // The file or folder that the name stands for, links followed; nothing
  // when there is none.
  virtual std::optional<file_identity> identity(const std::string& name) = 0;
  // What the name stands for, links followed; by default a name that is
  // there and no regular file counts as a folder.
  virtual file_kind kind(const std::string& name);
  // The names of the current folder's entries.
  virtual std::vector<std::string> current_folder_names() = 0;
  // Removes the file (a link: the link itself); false when nothing was
  // removed: no such file, a folder, or the system refused.
  virtual bool remove(const std::string& name) = 0;
  // The system calls of outputs.
  virtual output_calls& calls() = 0;
  // Puts on disk the files that outputs flushed when closed left for later.
  bool flush_pending() { return calls().flush_pending(); }
  // The lock that one run at a time holds on a folder (see
  // platform::lock_folder); a file system of no other run has none to wait for.
  virtual lock_state lock_folder(const std::string& folder, bool wait, lock_handle& held);
  virtual void unlock_folder(lock_handle held);
};

// Writes data to the file in one write and closes it; true when both worked.
bool finish(output_file& file, std::span<const std::uint8_t> data);

// Files of the current folder.
class real_file_system final : public file_system {
 public:
  using file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, file_identity* opened) override;
  bool is_regular_file(const std::string& name) override;
  std::optional<std::uint64_t> size_of(const std::string& name) override;
  std::optional<file_identity> identity(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;
  output_calls& calls() override;
  lock_state lock_folder(const std::string& folder, bool wait, lock_handle& held) override;
  void unlock_folder(lock_handle held) override;
  file_kind kind(const std::string& name) override;
};

}  // namespace files
