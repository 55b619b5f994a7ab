#include "tests/memory_files.h"

#include <algorithm>

namespace files {

namespace {

class memory_output_file final : public output_file {
 public:
  memory_output_file(memory_file_system& fs, std::string name, bool existed)
      : fs_(fs), name_(std::move(name)), stale_(existed), created_(!existed) {}
  bool write(std::span<const std::uint8_t> data) override {
    const bool failing = fs_.injected_failure("write", name_);
    if (failing) data = data.first(std::min(data.size(), fs_.partial_write));
    const std::size_t reached = fs_.full.count(name_) ? 0 : data.size();
    place(written_, data.first(reached));
    written_ += reached;
    ok_ = !failing && reached == data.size() && ok_;
    // The first write replaces the earlier file's bytes.
    cut_to_written();
    return !failing && reached == data.size();
  }
  bool write_at(std::uint64_t pos, std::span<const std::uint8_t> data) override {
    const bool written = !fs_.injected_failure("write", name_) && (data.empty() || !fs_.full.count(name_));
    if (written) place(pos, data);
    ok_ = written && ok_;
    return written;
  }
  bool close() override {
    if (fs_.injected_failure("close", name_)) return false;
    stale_ = stale_ || !ok_;
    cut_to_written();
    return ok_;
  }
  std::optional<file_identity> identity() override { return fs_.identity(name_); }
  bool created() const override { return created_; }
  void abandon() override {
    if (created_) fs_.contents.erase(name_);
  }

 private:
  // Bytes written over the file in place, as on disk.
  void place(std::uint64_t pos, std::span<const std::uint8_t> data) {
    if (fs_.full.count(name_) || data.empty()) return;
    bytes& target = fs_.contents[name_];
    if (target.size() < pos + data.size()) target.resize(pos + data.size(), 0);
    std::copy(data.begin(), data.end(), target.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  void cut_to_written() {
    if (!stale_) return;
    stale_ = false;
    if (!fs_.full.count(name_)) fs_.contents[name_].resize(written_);
  }

  memory_file_system& fs_;
  std::string name_;
  bool stale_;
  bool created_;
  bool ok_ = true;
  std::size_t written_ = 0;
};

}  // namespace

bool memory_file_system::injected_failure(const char* operation, const std::string& name) {
  touched.insert(name);
  if (++operations != fail_at) return false;
  failed = std::string(operation) + " " + name;
  return true;
}

bool memory_file_system::is_file(const std::string& name) const {
  return contents.count(name) && !folders.count(name) && !full.count(name) && !devices.count(name);
}

std::optional<bytes> memory_file_system::read(const std::string& name, std::uint64_t limit) {
  if (injected_failure("read", name) || !is_file(name) || unreadable.count(name)) return std::nullopt;
  const bytes& data = contents.at(name);
  if (limit == no_limit || data.size() <= limit) return data;
  return bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(limit + 1));
}

bool memory_file_system::readable(const std::string& name) {
  return !injected_failure("readable", name) && is_file(name) && !unreadable.count(name);
}

// As read() takes names: a link here is a name for identities only.
bool memory_file_system::is_regular_file(const std::string& name) { return is_file(name); }

std::unique_ptr<output_file> memory_file_system::create(const std::string& name) {
  if (injected_failure("create", name)) return nullptr;
  if (name.empty() || name.find('\0') != std::string::npos || folders.count(name) || read_only.count(name) ||
      devices.count(name)) {
    return nullptr;
  }
  const bool existed = contents.count(name) > 0;
  if (!full.count(name)) contents.try_emplace(name);
  return std::make_unique<memory_output_file>(*this, name, existed);
}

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

bool memory_file_system::may_have_other_names(const std::string& name) {
  if (links.count(name)) return true;
  for (const auto& [link, target] : links) {
    if (target == name) return true;
  }
  return false;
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
  return true;
}

}  // namespace files
