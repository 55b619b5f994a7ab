// Files held in memory, for tests, fuzzers and the benchmark's generator;
// they behave as the real files do (the table of the file system test keeps
// the two alike). They supply an output's system calls, so that outputs run
// the same output_file code as on disk.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "front_door/files.h"

namespace files {

// Names in `folders` stand for folders: they can be neither read nor
// created. Names in `read_only` cannot be created. Names in `full` stand
// for outputs on a full disk: they can be created but take no byte (and
// neither does the new file that replaces them), and are not files to
// read. Names in `unreadable` are files that cannot be read: they are
// there, but not read. Names in `devices` stand for
// devices other than the null device, FIFOs or sockets: neither read nor
// created.
//
// Every operation (read, create, write, flush, close, rename,
// flush_folder, remove) is counted, but for the close of a file opened
// only to be looked at, which has nothing to lose; the one numbered `fail_at` (from 1)
// fails as if the disk had refused it, and `failed` then tells which it
// was, as "write 00.dka". A write that fails so takes the first
// `partial_write` bytes of its data first, as a disk that fills part-way
// through a write. The failure's cause is `injected_cause` where a test
// gives one, else what a disk would most often say: the file refused at
// an open, the folder at the making of a new file, a full disk elsewhere.
//
// Folders in `protected_folders` (as file_names::split_path() names them,
// "." for the current one) take no new file. The run's own new files are
// held while they are open: no leftover removal takes them, and where
// `windows` is set, none is removed, and a file is renamed only through
// its own open file, as on Windows.
class memory_file_system final : public file_system, private output_calls {
 public:
  std::map<std::string, bytes> contents;
  // The size a file gives, where it is not its contents' (a file larger
  // than a test should hold).
  std::map<std::string, std::uint64_t> sizes;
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
  // Every operation counted, in order, as "write 00.dka"; and the folder
  // locks taken, waited for and let go ("lock .", "wait lock .",
  // "unlock ."), which are not counted. A lock asked for a folder that the
  // run holds already would never be given: it is recorded as "deadlock".
  std::vector<std::string> record;
  // Folders whose lock another run holds: an ask without waiting finds it
  // busy, and a wait takes it once that run lets it go.
  std::set<std::string> locked_by_another;
  // Names that are links: each stands for the name it maps to. A name's
  // identity is the name it stands for, without "./" in front; "." is the
  // current folder. Looking at identities is not an operation counted.
  std::map<std::string, std::string> links;
  // The new file that a run ended now would remove, "" for none.
  std::string removed_when_ended;
  // Permission bits of files, where a test gives them (0666 elsewhere).
  std::map<std::string, std::uint32_t> permissions;
  std::set<std::string> protected_folders;
  std::optional<cause> injected_cause;
  bool windows = false;
  // The number of the run that the outputs belong to.
  std::uint64_t run = 1;

  // Another program puts a file of its own under the name (a new file of
  // the same name, not the one that was there).
  void put_behind(const std::string& name, const bytes& data);

  using file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, file_identity* opened) override;
  bool is_regular_file(const std::string& name) override;
  std::optional<std::uint64_t> size_of(const std::string& name) override {
    if (!is_file(name)) return std::nullopt;
    return sizes.count(name) ? sizes.at(name) : contents.at(name).size();
  }
  std::optional<file_identity> identity(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;
  output_calls& calls() override { return *this; }
  lock_state lock_folder(const std::string& folder, bool wait, lock_handle& held) override;
  void unlock_folder(lock_handle held) override;
  file_kind kind(const std::string& name) override {
    if (devices.count(target(name))) return file_kind::device;
    return file_system::kind(name);
  }

  // Counts one operation; true when it is the one to fail.
  bool injected_failure(const char* operation, const std::string& name);

 private:
  bool is_file(const std::string& name) const;
  bool takes_no_byte(const std::string& name) const;

  bool fails(const char* operation, const std::string& name, cause usual);

  // output_calls: an open file is its name in `open_files_`.
  opened open(const std::string& name, making how, std::uint32_t permissions) override;
  bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) override;
  bool cut(handle file, std::uint64_t size) override;
  bool flush(handle file) override;
  bool close(handle file) override;
  std::optional<file_identity> identity(handle file) override;
  std::string target(const std::string& name) override;
  bool rename_over(handle file, const std::string& from, const std::string& to) override;
  bool flush_folder(const std::string& name) override;
  cause last_cause() override { return last_; }
  bool stands_for(const std::string& name, handle file) override;
  std::vector<std::string> names_in(const std::string& folder) override;
  bool remove_leftover(const std::string& name) override;
  std::uint64_t run_number() override { return run; }
  void remove_when_ended(const std::string& name, handle) override { removed_when_ended = name; }
  bool flush_pending() override { return !fails("flush_pending", ".", cause::no_space); }

  struct open_file {
    std::string name;
    bool changed = false;  // written to: its close may fail
    bool own = false;      // the run's own new file, held while open
    std::uint64_t serial = 0;
  };
  bool held(const std::string& name) const;
  // Which file each name holds: a file made, or put behind, is a new one.
  std::map<std::string, std::uint64_t> serials_;
  std::uint64_t next_serial_ = 1;
  cause last_ = cause::none;
  // A copy of the file system holds the files, never the other's open
  // outputs.
  struct open_outputs : std::map<handle, open_file> {
    open_outputs() = default;
    open_outputs(const open_outputs&) : std::map<handle, open_file>() {}
    open_outputs& operator=(const open_outputs&) {
      clear();
      return *this;
    }
  };
  open_outputs open_files_;
  handle next_handle_ = 3;
  std::map<lock_handle, std::string> locks_held_;
  lock_handle next_lock_ = 1;
};

}  // namespace files
