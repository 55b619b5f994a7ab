#include "front_door/files.h"

#include "platform/files_platform.h"
#include "platform/path_rules.h"

namespace files {

namespace {

// Past this many bytes a last part is shortened before the suffix, so
// that the new file's name stays within what file systems take (255).
constexpr std::size_t longest_kept_part = 200;

}  // namespace

std::string new_file_name(const std::string& name) {
  const std::size_t last = name.size() - file_names::split_path(name).last.size();
  std::size_t end = name.size();
  if (end - last > longest_kept_part) {
    end = last + longest_kept_part;
    // Never inside a UTF-8 character.
    while (end > last && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  }
  return name.substr(0, end) + std::string(new_file_suffix);
}

std::unique_ptr<output_file> output_file::open(output_calls& calls, const std::string& name, bool replacing,
                                               open_refusal& why) {
  why = open_refusal::not_writable;
  std::unique_ptr<output_file> out(new output_file(calls));
  out->replacing_ = replacing;
  const std::string& at = replacing ? (out->target_ = calls.target(name)) : name;
  auto found = calls.open(at, false, 0);
  if (found.what == output_calls::found::refused) return nullptr;
  if (found.what == output_calls::found::null_device) {
    out->file_ = found.file;
    why = open_refusal::none;
    return out;
  }
  if (!replacing) {
    if (found.what == output_calls::found::absent) {
      found = calls.open(name, true, 0);
      if (found.what != output_calls::found::file) return nullptr;
      out->created_ = true;
      out->made_ = name;
    }
    out->file_ = found.file;
    out->regular_ = true;
    out->stale_ = !out->created_;
    out->identity_ = calls.identity(found.file);
    why = open_refusal::none;
    return out;
  }
  // Replacing: the older file is only looked at; the bytes go to a new file.
  if (found.what == output_calls::found::file) {
    out->identity_ = calls.identity(found.file);
    calls.close(found.file);
  }
  out->created_ = found.what == output_calls::found::absent;
  const std::string new_name = new_file_name(out->target_);
  // A new file left by an earlier run that was ended before its rename.
  if (calls.identity(new_name)) calls.remove(new_name);
  calls.remove_when_ended(new_name);
  const auto made = calls.open(new_name, true, found.permissions);
  if (made.what != output_calls::found::file) {
    calls.remove_when_ended("");
    if (calls.identity(file_names::split_path(out->target_).folder)) why = open_refusal::folder_refused;
    return nullptr;
  }
  out->new_name_ = new_name;
  out->file_ = made.file;
  out->regular_ = true;
  why = open_refusal::none;
  return out;
}

output_file::~output_file() {
  if (!new_name_.empty()) {
    abandon();
  } else if (file_ >= 0) {
    calls_.close(file_);
  }
}

bool output_file::write(std::span<const std::uint8_t> data) {
  std::size_t reached = 0;
  const bool all = file_ >= 0 && calls_.write(file_, written_, data, reached);
  written_ += reached;
  ok_ = all && ok_;
  // In place, the first write replaces the earlier file's bytes.
  const bool cut = cut_to_written();
  return all && cut;
}

bool output_file::write_at(std::uint64_t pos, std::span<const std::uint8_t> data) {
  std::size_t reached = 0;
  const bool written = file_ >= 0 && calls_.write(file_, pos, data, reached);
  ok_ = written && ok_;
  return written;
}

// Cuts the file to the bytes written, where it may hold others: an earlier
// file's, or those past a write that failed part-way.
bool output_file::cut_to_written() {
  if (!stale_ || !regular_) return true;
  stale_ = !calls_.cut(file_, written_);
  return !stale_;
}

bool output_file::finish_writing() {
  if (file_ < 0) return false;
  if (!replacing_ || !regular_) {
    // Whatever the writes did, the file ends where the run's bytes end.
    stale_ = stale_ || (!ok_ && !replacing_);
    const bool cut = cut_to_written();
    const bool closed = calls_.close(file_);
    file_ = -1;
    made_.clear();
    return ok_ && cut && closed;
  }
  const bool flushed = ok_ && calls_.flush(file_);
  const bool closed = calls_.close(file_);
  file_ = -1;
  if (flushed && closed) return true;
  abandon();
  return false;
}

bool output_file::put_in_place() {
  if (!calls_.rename_over(new_name_, target_)) {
    abandon();
    return false;
  }
  new_name_.clear();
  calls_.remove_when_ended("");
  return calls_.flush_folder(target_);
}

void output_file::abandon() {
  if (file_ >= 0) calls_.close(file_);
  file_ = -1;
  if (!made_.empty()) calls_.remove(made_);
  made_.clear();
  if (!new_name_.empty()) {
    calls_.remove(new_name_);
    calls_.remove_when_ended("");
  }
  new_name_.clear();
}

std::unique_ptr<output_file> file_system::create(const std::string& name) {
  open_refusal why;
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  return output_file::open(calls(), name, false, why);
}

std::unique_ptr<output_file> file_system::replace(const std::string& name, open_refusal& why) {
  why = open_refusal::not_writable;
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  return output_file::open(calls(), name, true, why);
}

bool finish(output_file& file, std::span<const std::uint8_t> data) {
  const bool written = file.write(data);
  return file.close() && written;
}

namespace {

bool has_nul(const std::string& name) { return name.find('\0') != std::string::npos; }

}  // namespace

std::optional<bytes> real_file_system::read(const std::string& name, std::uint64_t limit, file_identity* opened) {
  if (has_nul(name)) return std::nullopt;
  return platform::read_regular(name, limit, opened);
}


bool real_file_system::is_regular_file(const std::string& name) {
  return !name.empty() && !has_nul(name) && platform::is_regular(name);
}

std::optional<file_identity> real_file_system::identity(const std::string& name) {
  if (name.empty() || has_nul(name)) return std::nullopt;
  return platform::identity_of(name);
}

std::vector<std::string> real_file_system::current_folder_names() { return platform::current_folder_names(); }

bool real_file_system::remove(const std::string& name) {
  return !name.empty() && !has_nul(name) && platform::remove_file(name);
}

output_calls& real_file_system::calls() { return platform::system_calls(); }

}  // namespace files
