/*
 * Answers each file call from maps and sets keyed by name. Most calls first go through
 * injected_failure(), directly or by fails(), which counts and records them and can make one fail;
 * the rest of the method then applies the rules of the sets. An output goes from open(), which
 * gives a handle, through write() and flush() to close(), while rename_over() moves its contents
 * to the final name. Serial numbers tell apart files that held one name in turn, and last_ keeps
 * the cause for last_cause(). write(), cut(), flush() and close() look the handle up with at(), so
 * one that is not open throws.
 */
#include "tests/memory_files.h"

#include <algorithm>

#include "platform/path_rules.h"
#include "shared/file_names.h"

namespace files {

bool memory_file_system::injected_failure(const char* operation, const std::string& name) {
  touched.insert(name);
  record.push_back(std::string(operation) + " " + name);
  // The count goes up before the comparison, so fail_at 0 makes nothing fail, and fail_at 3 fails
  // the third operation alone: the fourth works again.
  if (++operations != fail_at) return false;
  failed = std::string(operation) + " " + name;
  return true;
}

bool memory_file_system::is_file(const std::string& name) const {
  return contents.count(name) && !folders.count(name) && !full.count(name) && !devices.count(name);
}

// A full name counts by itself, and so does a new file made for it: the folder part of the stem
// has to begin the name, and is_new_file_of() judges the last part. Without the folder check, a
// like-named new file in another folder would be full too.
bool memory_file_system::takes_no_byte(const std::string& name) const {
  if (full.count(name)) return true;
  const std::string last = file_names::split_path(name).last;
  return std::any_of(full.begin(), full.end(), [&](const std::string& f) {
    const std::string stem = new_file_stem(f);
    return name.starts_with(stem.substr(0, stem.size() - file_names::split_path(stem).last.size())) &&
           is_new_file_of(file_names::split_path(stem).last, last);
  });
}

// Sets last_ only when the failure is injected. A caller that refuses for a reason of its own has
// to set the cause itself.
bool memory_file_system::fails(const char* operation, const std::string& name, cause usual) {
  if (!injected_failure(operation, name)) return false;
  last_ = injected_cause.value_or(usual);
  return true;
}

void memory_file_system::put_behind(const std::string& name, const bytes& data) {
  links.erase(name);
  contents[name] = data;
  // The new serial cuts the name off from handles opened before: stands_for() is then false for
  // them, and held() no longer protects the name.
  serials_[name] = next_serial_++;
}

// Compares serials, not names, so a new file that rename_over() has moved is still held under its
// final name until its handle is closed.
bool memory_file_system::held(const std::string& name) const {
  const auto serial = serials_.find(name);
  return serial != serials_.end() && std::any_of(open_files_.begin(), open_files_.end(), [&](const auto& open) {
           return open.second.own && open.second.serial == serial->second;
         });
}

std::optional<bytes> memory_file_system::read(const std::string& name, std::uint64_t limit, file_identity* opened) {
  if (injected_failure("read", name) || !is_file(name) || unreadable.count(name)) return std::nullopt;
  if (opened) *opened = *identity(name);
  const bytes& data = contents.at(name);
  if (limit == no_limit || data.size() <= limit) return data;
  // One byte more than the limit tells the caller that the file is longer: with limit 4, a file of
  // 10 bytes gives 5, and one of 4 bytes gives 4.
  return bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(limit + 1));
}

// As read() takes names: a link here is a name for identities only.
bool memory_file_system::is_regular_file(const std::string& name) { return is_file(name); }

// Reduces the spelling first, so that "./a" and "a", or "sub/." and "sub", are one. The identity
// comes from the final name alone: a file put behind the same name has the same identity, and only
// its serial differs.
std::optional<file_identity> memory_file_system::identity(const std::string& name) {
  std::string plain = name;
  while (plain.starts_with("./")) plain.erase(0, 2);
  if (plain.size() > 2 && plain.ends_with("/.")) plain.resize(plain.size() - 2);
  if (plain == "." || plain == "./.") return file_identity{};
  // The limit of eight hops ends a loop of links.
  for (int hops = 0; links.count(plain) && hops < 8; ++hops) plain = links.at(plain);
  if (!contents.count(plain) && !folders.count(plain) && !full.count(plain) && !devices.count(plain)) {
    return std::nullopt;
  }
  return file_identity{1, std::hash<std::string>{}(plain)};
}

std::vector<std::string> memory_file_system::current_folder_names() {
  std::vector<std::string> names;
  for (const auto& [name, data] : contents) names.push_back(name);
  names.insert(names.end(), folders.begin(), folders.end());
  for (const auto& [name, target] : links) names.push_back(name);
  return names;
}

bool memory_file_system::remove(const std::string& name) {
  if (fails("remove", name, cause::write_protected)) return false;
  // A link goes by itself; the file it stands for stays.
  if (links.erase(name)) return true;
  // On Windows a file open without delete sharing is not removed.
  if (!contents.count(name) || folders.count(name) || (windows && held(name))) return false;
  contents.erase(name);
  permissions.erase(name);
  serials_.erase(name);
  return true;
}

output_calls::opened memory_file_system::open(const std::string& asked, making how, std::uint32_t bits) {
  const bool make = how != making::existing;
  // A link is followed where a file that is there is opened, never where
  // one is made.
  const std::string name = make ? asked : target(asked);
  if (fails("create", name, make ? cause::write_protected : cause::not_writable)) return {found::refused};
  // The cause for the refusals below that set no other, such as a folder or a read-only name.
  last_ = cause::not_writable;
  if (name.empty() || name.find('\0') != std::string::npos) return {found::refused};
  const bool exists = contents.count(name) || full.count(name) || folders.count(name) || devices.count(name) ||
                      links.count(name);
  // Making never replaces: a file, folder, device or link under the name refuses it, and this is
  // tested before the folder's protection, so cause::exists wins where both hold.
  if (make && exists) {
    last_ = cause::exists;
    return {found::refused};
  }
  if (make && protected_folders.count(file_names::split_path(name).folder)) {
    last_ = cause::write_protected;
    return {found::refused};
  }
  if (folders.count(name) || read_only.count(name) || devices.count(name)) return {found::refused};
  if (!make && !exists) return {found::absent};
  if (make) {
    if (!full.count(name)) contents.try_emplace(name);
    if (bits != 0) permissions[name] = bits;
    serials_[name] = next_serial_++;
  }
  // A file that a test put straight into contents has no serial until it is first opened.
  if (!serials_.count(name)) serials_[name] = next_serial_++;
  const handle file = next_handle_++;
  open_files_[file] = {name, false, how == making::own_new_file, serials_.at(name)};
  const auto bits_found = permissions.find(name);
  return {found::file, file, bits_found == permissions.end() ? 0666u : bits_found->second,
          make ? std::nullopt : identity(name)};
}

// An injected failure shortens the data before it is stored: with partial_write 10 and 100 bytes
// given, 10 are kept, reached is 10 and the result is false. A full name keeps nothing and sets
// reached to 0.
bool memory_file_system::write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data,
                               std::size_t& reached) {
  // Set even if the write then fails, so that the close of this handle is counted.
  open_files_.at(file).changed = true;
  const std::string& name = open_files_.at(file).name;
  const bool failing = fails("write", name, cause::no_space);
  if (failing) data = data.first(std::min(data.size(), partial_write));
  reached = takes_no_byte(name) ? 0 : data.size();
  if (reached < data.size()) last_ = cause::no_space;
  if (reached > 0) {
    bytes& target = contents[name];
    // A write past the end fills the gap with zeros: 4 bytes at position 10 of an empty file make
    // 14. A write inside the file never shortens it.
    if (target.size() < pos + data.size()) target.resize(pos + data.size(), 0);
    std::copy(data.begin(), data.end(), target.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  return !failing && reached == data.size();
}

bool memory_file_system::cut(handle file, std::uint64_t size) {
  const std::string& name = open_files_.at(file).name;
  if (!takes_no_byte(name)) contents[name].resize(size);
  return true;
}

bool memory_file_system::flush(handle file) { return !fails("flush", open_files_.at(file).name, cause::no_space); }

bool memory_file_system::close(handle file) {
  // A copy, since the name is still needed after the entry is erased. The handle is gone even
  // where the close reports a failure.
  const open_file closed = open_files_.at(file);
  open_files_.erase(file);
  return !closed.changed || !fails("close", closed.name, cause::no_space);
}

std::optional<file_identity> memory_file_system::identity(handle file) {
  return identity(open_files_.at(file).name);
}

std::string memory_file_system::target(const std::string& name) {
  std::string at = name;
  for (int hops = 0; links.count(at) && hops < 8; ++hops) at = links.at(at);
  return at;
}

// Moves contents, serial and permission bits to the new name, replacing what was there. As the
// serial moves too, stands_for() holds for the new name with the same handle. The handle keeps the
// name it was opened with, so its close is recorded under that one.
bool memory_file_system::rename_over(handle file, const std::string& from, const std::string& to) {
  if (fails("rename", to, cause::no_space)) return false;
  if (!contents.count(from) || links.count(from)) {
    last_ = cause::folder_changed;
    return false;
  }
  // Windows renames a file only through a handle of it, open.
  const auto through = open_files_.find(file);
  if (windows && (through == open_files_.end() || through->second.serial != serials_.at(from))) {
    last_ = cause::other;
    return false;
  }
  contents[to] = std::move(contents.at(from));
  contents.erase(from);
  serials_[to] = serials_[from];
  serials_.erase(from);
  const auto bits = permissions.find(from);
  if (bits != permissions.end()) {
    permissions[to] = bits->second;
    permissions.erase(from);
  } else {
    // Otherwise the replaced file's bits would pass to the new file.
    permissions.erase(to);
  }
  return true;
}

bool memory_file_system::flush_folder(const std::string& name) {
  return !fails("flush_folder", name, cause::write_protected);
}

// True while the name still holds the very file that was opened: a handle with serial 5 stops
// matching once put_behind() gives the name serial 6.
bool memory_file_system::stands_for(const std::string& name, handle file) {
  const auto serial = serials_.find(name);
  return !links.count(name) && contents.count(name) && serial != serials_.end() &&
         serial->second == open_files_.at(file).serial;
}

std::vector<std::string> memory_file_system::names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : current_folder_names()) {
    const auto parts = file_names::split_path(name);
    if (parts.folder == folder) names.push_back(parts.last);
  }
  return names;
}

// Stricter than remove(): a link is refused instead of erased, and a held file is refused whether
// or not `windows` is set.
bool memory_file_system::remove_leftover(const std::string& name) {
  if (fails("remove", name, cause::write_protected)) return false;
  if (links.count(name) || folders.count(name) || devices.count(name) || !contents.count(name) || held(name)) {
    return false;
  }
  contents.erase(name);
  permissions.erase(name);
  serials_.erase(name);
  return true;
}

// Sets `held` only when the lock is taken. A wait cannot block in one thread, so it is recorded
// and the other run's lock dropped at once; a folder locked here already gives busy without
// waiting, and none with it.
lock_state memory_file_system::lock_folder(const std::string& folder, bool wait, lock_handle& held) {
  const bool held_here = std::any_of(locks_held_.begin(), locks_held_.end(),
                                     [&](const auto& lock) { return lock.second == folder; });
  if (held_here || locked_by_another.count(folder)) {
    if (!wait) return lock_state::busy;
    if (held_here) {
      record.push_back("deadlock " + folder);
      return lock_state::none;
    }
    record.push_back("wait lock " + folder);
    locked_by_another.erase(folder);
  }
  record.push_back("lock " + folder);
  held = next_lock_++;
  locks_held_[held] = folder;
  return lock_state::held;
}

void memory_file_system::unlock_folder(lock_handle held) {
  const auto lock = locks_held_.find(held);
  // A handle that holds no lock is ignored and leaves no record.
  if (lock == locks_held_.end()) return;
  record.push_back("unlock " + lock->second);
  locks_held_.erase(lock);
}

}  // namespace files
