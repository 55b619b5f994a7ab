/*
 * Lays a layer of memory over the real files. A lookup asks held_ first, then removed_, and goes
 * to the disk only when neither knows the name; both are looked up by the form that key() gives.
 * An opened output is a number in open_ that leads to a name, and the bytes live in held_ under
 * that name. An existing file is copied there at its first write or cut, while a new one is held
 * from the moment it is opened.
 */
#include "diskweave/dry_files.h"

#include <algorithm>
#include <limits>

namespace weave {

namespace {

// No real file stands on this volume: the files a check holds are told
// apart from every file on disk.
constexpr std::uint64_t held_volume = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// "././a" and "a" give the same key, so both spellings reach one entry. Only leading "./" is taken
// off; "a/./b" stays as it is.
std::string dry_file_system::key(const std::string& name) {
  std::string_view rest(name);
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return std::string(rest);
}

// Null when the name is not held. The pointer stays good while other names are added, but not once
// this entry is erased.
dry_file_system::held_file* dry_file_system::held(const std::string& name) {
  const auto found = held_.find(key(name));
  return found == held_.end() ? nullptr : &found->second;
}

// Replaces what was held under the name and gives it a new identity, with a running index so that
// two held files differ. Taking the name out of removed_ lets a file be made again where one was
// removed.
dry_file_system::held_file& dry_file_system::hold(const std::string& name, bytes data) {
  removed_.erase(key(name));
  held_file& file = held_[key(name)];
  file.data = std::move(data);
  file.identity = {held_volume, next_index_++};
  return file;
}

dry_file_system::held_file* dry_file_system::held_in_memory(const std::string& name) {
  if (held_file* file = held(name)) return file;
  // A file on disk opened in place: its bytes, under its own identity.
  held_file& file = hold(name, real_.read(name).value_or(bytes{}));
  // hold() has just given a fresh identity. Putting the real one back keeps the identity that
  // open() returned true after the first write.
  file.identity = real_.identity(name).value_or(file.identity);
  return &file;
}

std::optional<bytes> dry_file_system::written(const std::string& name) const {
  const auto found = held_.find(key(name));
  if (found == held_.end()) return std::nullopt;
  return found->second.data;
}

std::optional<bytes> dry_file_system::read(const std::string& name, std::uint64_t limit, files::file_identity* opened) {
  if (const held_file* file = held(name)) {
    if (opened) *opened = file->identity;
    bytes data = file->data;
    // A longer file is cut to one byte more than the limit, which lets the caller see that it was
    // too long: 10 bytes with a limit of 4 give 5. The sum cannot overflow, as the size is already
    // above the limit.
    if (limit != files::no_limit && data.size() > limit) data.resize(static_cast<std::size_t>(limit) + 1);
    return data;
  }
  if (removed_.count(key(name))) return std::nullopt;
  return real_.read(name, limit, opened);
}

bool dry_file_system::is_regular_file(const std::string& name) {
  if (held(name)) return true;
  return !removed_.count(key(name)) && real_.is_regular_file(name);
}

std::optional<files::file_identity> dry_file_system::identity(const std::string& name) {
  if (const held_file* file = held(name)) return file->identity;
  if (removed_.count(key(name))) return std::nullopt;
  return real_.identity(name);
}

std::vector<std::string> dry_file_system::current_folder_names() {
  std::vector<std::string> names;
  for (const std::string& name : real_.current_folder_names()) {
    // A real file that is also held is left to the loop below, so it is listed once.
    if (!removed_.count(name) && !held_.count(name)) names.push_back(name);
  }
  for (const auto& [name, file] : held_) {
    // A slash means another folder.
    if (name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

bool dry_file_system::remove(const std::string& name) {
  if (held_.erase(key(name)) > 0) return true;
  // A second removal of the same real file answers false, as it would on disk.
  if (removed_.count(key(name)) || !real_.is_regular_file(name)) return false;
  removed_.insert(key(name));
  return true;
}

files::output_calls::opened dry_file_system::open(const std::string& name, making how, std::uint32_t permissions) {
  last_cause_ = files::cause::none;
  // A file that the run removed counts as absent, so a new one may be made under its name.
  const bool on_disk = !removed_.count(key(name)) && real_.identity(name).has_value();
  if (how != making::existing) {
    // A new file, never one that is there.
    if (held(name) || on_disk) {
      last_cause_ = files::cause::exists;
      return {found::refused, -1, 0};
    }
    hold(name, {});
    const handle file = next_handle_++;
    open_[file] = {key(name)};
    return {found::file, file, permissions};
  }
  if (const held_file* existing = held(name)) {
    const handle file = next_handle_++;
    open_[file] = {key(name)};
    // Held files keep no permissions, so a fixed 0666 is given.
    return {found::file, file, 0666, existing->identity};
  }
  if (!on_disk) return {found::absent, -1, 0};
  // Opened for its answers alone, what it is, its permissions and its identity, and closed again
  // before this object's own handle is given out.
  const opened look = real_.calls().open(name, making::existing, 0);
  if (look.what == found::refused || look.what == found::absent) {
    // Copied over because callers ask this object for the cause, not the real calls.
    last_cause_ = real_.calls().last_cause();
    return {look.what, -1, 0};
  }
  real_.calls().close(look.file);
  const handle file = next_handle_++;
  // Held from its first write on: a file only looked at stays on disk.
  open_[file] = {look.what == found::null_device ? "" : key(name)};
  return {look.what, file, look.permissions, look.identity};
}

bool dry_file_system::write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) {
  reached = data.size();
  const auto output = open_.find(file);
  if (output == open_.end()) return false;
  // An empty name is the null device: the write succeeds and its bytes go nowhere.
  if (output->second.name.empty()) return true;
  held_file* target = held_in_memory(output->second.name);
  const auto at = static_cast<std::size_t>(pos);
  // Grows the file but does not shorten it. A gap before pos is filled with zeros: 2 bytes at 6 in
  // a file of 4 make it 8 long, with zeros at 4 and 5.
  if (target->data.size() < at + data.size()) target->data.resize(at + data.size());
  std::copy(data.begin(), data.end(), target->data.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool dry_file_system::cut(handle file, std::uint64_t size) {
  const auto output = open_.find(file);
  if (output == open_.end()) return false;
  if (output->second.name.empty()) return true;
  // A size above the present one lengthens the file with zeros.
  held_in_memory(output->second.name)->data.resize(static_cast<std::size_t>(size));
  return true;
}

// Forgets the handle only; the bytes stay held under their name. False for a handle that is not
// open.
bool dry_file_system::close(handle file) { return open_.erase(file) > 0; }

bool dry_file_system::stands_for(const std::string& name, handle file) {
  const auto output = open_.find(file);
  return output != open_.end() && !output->second.name.empty() && output->second.name == key(name);
}

std::vector<std::string> dry_file_system::names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : real_.calls().names_in(folder)) {
    // Names come back bare, but removed files are kept with their folder, so the path is put
    // together for the lookup; "." adds none.
    const std::string in_folder = folder == "." ? name : folder + "/" + name;
    if (!removed_.count(key(in_folder))) names.push_back(name);
  }
  return names;
}

// Another run's leftover new file: the check removes none, and reads none.
bool dry_file_system::remove_leftover(const std::string& name) {
  if (held(name) || !real_.is_regular_file(name)) return false;
  removed_.insert(key(name));
  return true;
}

std::optional<files::file_identity> dry_file_system::identity(handle file) {
  const auto output = open_.find(file);
  if (output == open_.end()) return std::nullopt;
  if (output->second.name.empty()) return std::nullopt;
  // Before the first write the name is not held yet, and the disk answers instead.
  if (const held_file* target = held(output->second.name)) return target->identity;
  return real_.identity(output->second.name);
}

std::string dry_file_system::target(const std::string& name) { return real_.calls().target(name); }

bool dry_file_system::rename_over(handle, const std::string& from, const std::string& to) {
  held_file* source = held(from);
  if (!source) return false;
  // Moved out before the erase, which destroys the entry that source points to. The bytes keep
  // their identity under the new name, and that name no longer counts as removed.
  held_file moved = std::move(*source);
  held_.erase(key(from));
  removed_.erase(key(to));
  held_[key(to)] = std::move(moved);
  return true;
}

}  // namespace weave
