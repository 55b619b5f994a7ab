#include "front_door/files.h"

#include <algorithm>
#include <atomic>

#include "platform/files_platform.h"
#include "platform/path_rules.h"

namespace files {

namespace {

// Past this many bytes a last part is shortened before the suffix, so
// that the new file's name (with two numbers of at most 20 digits) stays
// within what file systems take (255).
constexpr std::size_t longest_kept_part = 200;

// The count of new files that this run has made, so that each has a name
// of its own.
std::atomic<std::uint64_t> new_files_made{0};

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string new_file_stem(const std::string& name) {
  const std::size_t last = name.size() - file_names::split_path(name).last.size();
  std::size_t end = name.size();
  if (end - last > longest_kept_part) {
    end = last + longest_kept_part;
    // Never inside a UTF-8 character.
    while (end > last && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  }
  return name.substr(0, end) + std::string(new_file_suffix);
}

std::string new_file_name(const std::string& name, std::uint64_t run, std::uint64_t count) {
  return new_file_stem(name) + std::to_string(run) + "-" + std::to_string(count);
}

bool is_new_file_of(std::string_view stem_last, std::string_view entry) {
  if (!entry.starts_with(stem_last)) return false;
  const std::string_view numbers = entry.substr(stem_last.size());
  const auto dash = numbers.find('-');
  return dash != std::string_view::npos && all_digits(numbers.substr(0, dash)) &&
         all_digits(numbers.substr(dash + 1));
}

std::unique_ptr<output_file> output_file::open(output_calls& calls, const std::string& name, bool replacing,
                                               cause& why) {
  using making = output_calls::making;
  why = cause::not_writable;
  std::unique_ptr<output_file> out(new output_file(calls));
  out->replacing_ = replacing;
  const auto refused = [&] {
    const cause c = calls.last_cause();
    why = c == cause::none || c == cause::exists ? cause::not_writable : c;
    return nullptr;
  };
  if (!replacing) {
    // Most names are new: one exclusive create, nothing else to ask.
    auto made = calls.open(name, making::new_file, 0);
    if (made.what != output_calls::found::file && calls.last_cause() != cause::exists) return refused();
    if (made.what != output_calls::found::file) {
      // The careful way: a file that is there (or a device, or a FIFO).
      made = calls.open(name, making::existing, 0);
      if (made.what == output_calls::found::refused) return refused();
      if (made.what == output_calls::found::absent) {
        made = calls.open(name, making::new_file, 0);
        if (made.what != output_calls::found::file) return refused();
      } else {
        out->identity_ = made.identity;
      }
    }
    out->created_ = !out->identity_.has_value() && made.what == output_calls::found::file;
    if (out->created_) out->made_ = name;
    out->file_ = made.file;
    out->regular_ = made.what == output_calls::found::file;
    out->stale_ = out->regular_ && !out->created_;
    why = cause::none;
    return out;
  }
  out->target_ = calls.target(name);
  auto found = calls.open(out->target_, making::existing, 0);
  if (found.what == output_calls::found::refused) return refused();
  if (found.what == output_calls::found::null_device) {
    out->file_ = found.file;
    why = cause::none;
    return out;
  }
  // Replacing: the older file is only looked at; the bytes go to a new file.
  if (found.what == output_calls::found::file) {
    out->identity_ = found.identity;
    calls.close(found.file);
  }
  out->created_ = found.what == output_calls::found::absent;
  out->remove_leftovers();
  if (!out->open_new_file(found.permissions, why)) return nullptr;
  why = cause::none;
  return out;
}

// New files that earlier runs left, ended before their rename: only files
// of the new files' form, and only those that no live run holds.
void output_file::remove_leftovers() {
  const std::string stem = new_file_stem(target_);
  const auto parts = file_names::split_path(stem);
  const std::string in_folder = stem.substr(0, stem.size() - parts.last.size());
  for (const std::string& entry : calls_.names_in(parts.folder)) {
    if (is_new_file_of(parts.last, entry)) calls_.remove_leftover(in_folder + entry);
  }
}

bool output_file::open_new_file(std::uint32_t permissions, cause& why) {
  // A name of this run's is taken only by a file that an earlier run of
  // the same number left, still held or not: the next count is tried.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = new_file_name(target_, calls_.run_number(), ++new_files_made);
    const auto made = calls_.open(name, output_calls::making::own_new_file, permissions);
    if (made.what == output_calls::found::file) {
      new_name_ = name;
      file_ = made.file;
      regular_ = true;
      calls_.remove_when_ended(name, file_);
      return true;
    }
    const cause c = calls_.last_cause();
    if (c != cause::exists) {
      why = c == cause::none ? cause::not_writable : c;
      return false;
    }
  }
  why = cause::other;
  return false;
}

output_file::~output_file() {
  if (!new_name_.empty()) {
    abandon();
  } else if (file_ >= 0) {
    calls_.close(file_);
  }
}

bool output_file::failed(bool done) {
  if (!done && failure_ == cause::none) failure_ = calls_.last_cause();
  if (!done && failure_ == cause::none) failure_ = cause::other;
  return done;
}

bool output_file::write(std::span<const std::uint8_t> data) {
  std::size_t reached = 0;
  const bool all = file_ >= 0 && failed(calls_.write(file_, written_, data, reached));
  written_ += reached;
  ok_ = all && ok_;
  // In place, the first write replaces the earlier file's bytes.
  const bool cut = cut_to_written();
  return all && cut;
}

bool output_file::write_at(std::uint64_t pos, std::span<const std::uint8_t> data) {
  std::size_t reached = 0;
  const bool written = file_ >= 0 && failed(calls_.write(file_, pos, data, reached));
  ok_ = written && ok_;
  return written;
}

// Cuts the file to the bytes written, where it may hold others: an earlier
// file's, or those past a write that failed part-way.
bool output_file::cut_to_written() {
  if (!stale_ || !regular_) return true;
  stale_ = !failed(calls_.cut(file_, written_));
  return !stale_;
}

void output_file::close_file() {
  if (file_ >= 0) calls_.close(file_);
  file_ = -1;
}

bool output_file::finish_writing() {
  if (file_ < 0) return false;
  if (!replacing_ || !regular_) {
    // Whatever the writes did, the file ends where the run's bytes end.
    stale_ = stale_ || (!ok_ && !replacing_);
    const bool cut = cut_to_written();
    const bool flushed = !flush_when_closed_ || !regular_ || !ok_ || !cut || failed(calls_.flush_soon(file_));
    const bool closed = failed(calls_.close(file_));
    file_ = -1;
    made_.clear();
    return ok_ && cut && flushed && closed;
  }
  if (!ok_ || !failed(flush_when_closed_ ? calls_.flush_soon(file_) : calls_.flush(file_))) {
    abandon();
    return false;
  }
  if (!calls_.stands_for(new_name_, file_)) return lost_new_file();
  return true;
}

// Another program moved or removed the new file, or put another in its
// place: whatever its name now holds is not this run's to remove.
bool output_file::lost_new_file() {
  failure_ = cause::folder_changed;
  calls_.remove_when_ended("", -1);
  new_name_.clear();
  close_file();
  return false;
}

// The new file stays open until it is in place: while a run holds it, no
// other run takes it for a leftover.
bool output_file::put_in_place() {
  if (!calls_.stands_for(new_name_, file_)) return lost_new_file();
  if (!failed(calls_.rename_over(file_, new_name_, target_))) {
    abandon();
    return false;
  }
  new_name_.clear();
  calls_.remove_when_ended("", -1);
  // The bytes are on disk: a close that fails now loses none of them.
  close_file();
  folder_unflushed_ = !calls_.flush_folder(target_);
  return true;
}

void output_file::abandon() {
  if (!new_name_.empty()) calls_.remove_when_ended("", -1);
  close_file();
  if (!made_.empty()) calls_.remove(made_);
  made_.clear();
  if (!new_name_.empty()) calls_.remove(new_name_);
  new_name_.clear();
}

bool output_file::flush() {
  if (file_ < 0) return false;
  const bool flushed = !regular_ || failed(calls_.flush(file_));
  ok_ = flushed && ok_;
  return flushed;
}

std::unique_ptr<output_file> file_system::create(const std::string& name) {
  cause why;
  return create(name, why);
}

std::unique_ptr<output_file> file_system::create(const std::string& name, cause& why) {
  why = cause::not_writable;
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  return output_file::open(calls(), name, false, why);
}

std::unique_ptr<output_file> file_system::replace(const std::string& name, cause& why) {
  why = cause::not_writable;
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

std::optional<std::uint64_t> real_file_system::size_of(const std::string& name) {
  if (name.empty() || has_nul(name)) return std::nullopt;
  return platform::regular_size(name);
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

lock_state file_system::lock_folder(const std::string&, bool, lock_handle& held) {
  held = -1;
  return lock_state::held;
}

void file_system::unlock_folder(lock_handle) {}

file_kind file_system::kind(const std::string& name) {
  if (is_regular_file(name)) return file_kind::regular;
  return identity(name) ? file_kind::folder : file_kind::none;
}

file_kind real_file_system::kind(const std::string& name) {
  if (name.empty() || has_nul(name)) return file_kind::none;
  return platform::kind_of(name);
}

lock_state real_file_system::lock_folder(const std::string& folder, bool wait, lock_handle& held) {
  return platform::lock_folder(folder, wait, held);
}

void real_file_system::unlock_folder(lock_handle held) { platform::unlock_folder(held); }

}  // namespace files
