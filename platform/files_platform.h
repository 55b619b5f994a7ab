// What each platform provides behind the files: the identity of what a
// name stands for, the system calls of outputs, whole-file reads, and
// names read from text. One file a platform, files_posix.cc and
// files_windows.cc. Names are UTF-8 on Windows, bytes elsewhere.
#pragma once

#include <cstdint>
#include <limits>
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
  // Renames from over to in one step, replacing a file of that name;
  // `file` is from's open file, the run's own new file, which Windows
  // renames through its handle so that it stays held until it is in place.
  virtual bool rename_over(handle file, const std::string& from, const std::string& to) = 0;
  // Puts the folder's entries of the name on disk; on Windows, whose
  // rename flushes the renamed file for it, tells whether that flush did.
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
  // Puts the open file's bytes on disk before it is closed, now or with
  // the others at flush_pending(): where the system puts a whole file
  // system on disk in one call, a file on the current folder's waits for
  // it. Elsewhere flush().
  virtual bool flush_soon(handle file) { return flush(file); }
  // Puts on disk every file that flush_soon() left for later.
  virtual bool flush_pending() { return true; }
  // Whether flush_pending() puts the whole file system on disk, the folders'
  // entries included, so that no folder needs a flush of its own.
  virtual bool flushes_file_systems() { return false; }
};

// How a folder's lock was asked for: now held; held by another run (asked
// without waiting); or none to take (a folder that cannot be opened, a
// file system without locks).
enum class lock_state { held, busy, none };

// What a name stands for, links followed.
enum class file_kind { none, regular, folder, fifo, device, other };
using lock_handle = std::intptr_t;

// No limit on the bytes that read() takes.
inline constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// A file's name as a text file of the user's holds it (except.txt): on
// Windows, UTF-8 where its bytes form UTF-8 (a byte-order mark dropped),
// else text in the ANSI code page of older editors, made UTF-8; elsewhere
// the bytes.
std::string name_from_text(std::string_view bytes);

}  // namespace files

namespace files::platform {

// A regular file, measured before it is read: at most limit + 1 bytes of
// it (see file_system::read), or nothing; `opened`, where given, receives
// the identity of the file opened.
std::optional<bytes> read_regular(const std::string& name, std::uint64_t limit, file_identity* opened);
// Whether the name stands for a regular file, links followed, readable or not.
bool is_regular(const std::string& name);
// The size of the regular file of that name, links followed; nothing for
// another kind of file or none.
std::optional<std::uint64_t> regular_size(const std::string& name);
std::optional<file_identity> identity_of(const std::string& name);
std::vector<std::string> current_folder_names();
bool remove_file(const std::string& name);
// The system calls of outputs (see output_calls).
output_calls& system_calls();
// Takes the lock that one run at a time holds on a folder (its name as
// file_names::split_path() gives it, "." for the current one), where no
// other run holds it or, with `wait`, once that run lets it go. POSIX locks
// the folder itself (flock), leaving no file; Windows locks a file of its
// own in it (LockFileEx), which stays.
lock_state lock_folder(const std::string& folder, bool wait, lock_handle& held);
file_kind kind_of(const std::string& name);
void unlock_folder(lock_handle held);

}  // namespace files::platform
