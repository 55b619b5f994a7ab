#include "tests/memory_files.h"

#include <algorithm>

namespace files {

bool memory_file_system::injected_failure(const char* operation, const std::string& name) {
  touched.insert(name);
  if (++operations != fail_at) return false;
  failed = std::string(operation) + " " + name;
  return true;
}

bool memory_file_system::is_file(const std::string& name) const {
  return contents.count(name) && !folders.count(name) && !full.count(name) && !devices.count(name);
}

bool memory_file_system::takes_no_byte(const std::string& name) const {
  if (full.count(name)) return true;
  return std::any_of(full.begin(), full.end(), [&](const std::string& f) { return new_file_name(f) == name; });
}

std::optional<bytes> memory_file_system::read(const std::string& name, std::uint64_t limit, file_identity* opened) {
  if (injected_failure("read", name) || !is_file(name) || unreadable.count(name)) return std::nullopt;
  if (opened) *opened = *identity(name);
  const bytes& data = contents.at(name);
  if (limit == no_limit || data.size() <= limit) return data;
  return bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(limit + 1));
}

// As read() takes names: a link here is a name for identities only.
bool memory_file_system::is_regular_file(const std::string& name) { return is_file(name); }

std::optional<file_identity> memory_file_system::identity(const std::string& name) {
  std::string plain = name;
  while (plain.starts_with("./")) plain.erase(0, 2);
  if (plain.size() > 2 && plain.ends_with("/.")) plain.resize(plain.size() - 2);
  if (plain == "." || plain == "./.") return file_identity{};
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
  if (injected_failure("remove", name)) return false;
  if (links.erase(name)) return true;
  if (!contents.count(name) || folders.count(name)) return false;
  contents.erase(name);
  permissions.erase(name);
  return true;
}

output_calls::opened memory_file_system::open(const std::string& name, bool make, std::uint32_t bits) {
  if (injected_failure("create", name)) return {found::refused};
  if (name.empty() || name.find('\0') != std::string::npos || folders.count(name) || read_only.count(name) ||
      devices.count(name)) {
    return {found::refused};
  }
  const bool exists = contents.count(name) || full.count(name);
  if (make == exists) return {make ? found::refused : found::absent};
  if (make) {
    if (!full.count(name)) contents.try_emplace(name);
    if (bits != 0) permissions[name] = bits;
  }
  const handle file = next_handle_++;
  open_files_[file] = {name, false};
  const auto bits_found = permissions.find(name);
  return {found::file, file, bits_found == permissions.end() ? 0666u : bits_found->second};
}

bool memory_file_system::write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data,
                               std::size_t& reached) {
  open_files_.at(file).changed = true;
  const std::string& name = open_files_.at(file).name;
  const bool failing = injected_failure("write", name);
  if (failing) data = data.first(std::min(data.size(), partial_write));
  reached = takes_no_byte(name) ? 0 : data.size();
  if (reached > 0) {
    bytes& target = contents[name];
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

bool memory_file_system::flush(handle file) { return !injected_failure("flush", open_files_.at(file).name); }

bool memory_file_system::close(handle file) {
  const open_file closed = open_files_.at(file);
  open_files_.erase(file);
  return !closed.changed || !injected_failure("close", closed.name);
}

std::optional<file_identity> memory_file_system::identity(handle file) {
  return identity(open_files_.at(file).name);
}

std::string memory_file_system::target(const std::string& name) {
  std::string at = name;
  for (int hops = 0; links.count(at) && hops < 8; ++hops) at = links.at(at);
  return at;
}

bool memory_file_system::rename_over(const std::string& from, const std::string& to) {
  if (injected_failure("rename", to) || !contents.count(from)) return false;
  contents[to] = std::move(contents.at(from));
  contents.erase(from);
  const auto bits = permissions.find(from);
  if (bits != permissions.end()) {
    permissions[to] = bits->second;
    permissions.erase(from);
  } else {
    permissions.erase(to);
  }
  return true;
}

bool memory_file_system::flush_folder(const std::string& name) { return !injected_failure("flush_folder", name); }

}  // namespace files
