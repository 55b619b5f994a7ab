#include "diskweave/dry_files.h"

#include <algorithm>
#include <limits>

namespace weave {

namespace {

// No real file stands on this volume: the files a check holds are told
// apart from every file on disk.
constexpr std::uint64_t held_volume = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::string dry_file_system::key(const std::string& name) {
  std::string_view rest(name);
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return std::string(rest);
}

dry_file_system::held_file* dry_file_system::held(const std::string& name) {
  const auto found = held_.find(key(name));
  return found == held_.end() ? nullptr : &found->second;
}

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
    if (!removed_.count(name) && !held_.count(name)) names.push_back(name);
  }
  for (const auto& [name, file] : held_) {
    if (name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

bool dry_file_system::remove(const std::string& name) {
  if (held_.erase(key(name)) > 0) return true;
  if (removed_.count(key(name)) || !real_.is_regular_file(name)) return false;
  removed_.insert(key(name));
  return true;
}

files::output_calls::opened dry_file_system::open(const std::string& name, bool make, std::uint32_t permissions) {
  const handle file = next_handle_++;
  if (held(name)) {
    open_[file] = {key(name)};
    return {found::file, file, permissions};
  }
  opened look{found::absent, -1, 0};
  if (!removed_.count(key(name))) {
    look = real_.calls().open(name, false, 0);
    if (look.what == found::file || look.what == found::null_device) real_.calls().close(look.file);
  }
  switch (look.what) {
    case found::refused:
      return {found::refused, -1, 0};
    case found::null_device:
      open_[file] = {""};
      return {found::null_device, file, 0};
    case found::file:
      // Held from its first write on: a file only looked at stays on disk.
      open_[file] = {key(name)};
      return {found::file, file, look.permissions};
    case found::absent:
      break;
  }
  if (!make) return {found::absent, -1, 0};
  hold(name, {});
  open_[file] = {key(name)};
  return {found::file, file, permissions};
}

bool dry_file_system::write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) {
  reached = data.size();
  const auto output = open_.find(file);
  if (output == open_.end()) return false;
  if (output->second.name.empty()) return true;
  held_file* target = held_in_memory(output->second.name);
  const auto at = static_cast<std::size_t>(pos);
  if (target->data.size() < at + data.size()) target->data.resize(at + data.size());
  std::copy(data.begin(), data.end(), target->data.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool dry_file_system::cut(handle file, std::uint64_t size) {
  const auto output = open_.find(file);
  if (output == open_.end()) return false;
  if (output->second.name.empty()) return true;
  held_in_memory(output->second.name)->data.resize(static_cast<std::size_t>(size));
  return true;
}

bool dry_file_system::close(handle file) { return open_.erase(file) > 0; }

std::optional<files::file_identity> dry_file_system::identity(handle file) {
  const auto output = open_.find(file);
  if (output == open_.end()) return std::nullopt;
  if (output->second.name.empty()) return std::nullopt;
  if (const held_file* target = held(output->second.name)) return target->identity;
  return real_.identity(output->second.name);
}

std::string dry_file_system::target(const std::string& name) { return real_.calls().target(name); }

bool dry_file_system::rename_over(const std::string& from, const std::string& to) {
  held_file* source = held(from);
  if (!source) return false;
  held_file moved = std::move(*source);
  held_.erase(key(from));
  removed_.erase(key(to));
  held_[key(to)] = std::move(moved);
  return true;
}

}  // namespace weave
