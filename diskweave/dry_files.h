// The files of a check: the real ones read as they are, and every write,
// new file, rename and removal kept in memory, so that a merge runs to its
// end, its pre-pass's dump files read back as written, and nothing on disk
// changes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "front_door/files.h"

namespace weave {

class dry_file_system final : public files::file_system, private files::output_calls {
 public:
  explicit dry_file_system(files::file_system& real) : real_(real) {}

  // The bytes that the run would have left under the name; nothing when it
  // wrote none there.
  std::optional<bytes> written(const std::string& name) const;

  using file_system::read;
  std::optional<bytes> read(const std::string& name, std::uint64_t limit, files::file_identity* opened) override;
  bool is_regular_file(const std::string& name) override;
  std::optional<std::uint64_t> size_of(const std::string& name) override {
    if (const held_file* file = held(name)) return file->data.size();
    return removed_.count(key(name)) ? std::nullopt : real_.size_of(name);
  }
  std::optional<files::file_identity> identity(const std::string& name) override;
  std::vector<std::string> current_folder_names() override;
  bool remove(const std::string& name) override;
  files::output_calls& calls() override { return *this; }
  // A check reads the folder as a merge does: not while a split writes it.
  files::lock_state lock_folder(const std::string& folder, bool wait, files::lock_handle& held) override {
    return real_.lock_folder(folder, wait, held);
  }
  void unlock_folder(files::lock_handle held) override { real_.unlock_folder(held); }
  files::file_kind kind(const std::string& name) override {
    return is_regular_file(name) ? files::file_kind::regular : real_.kind(name);
  }

 private:
  struct held_file {
    bytes data;
    files::file_identity identity;
  };
  struct open_output {
    std::string name;  // the held file written, "" for the null device
  };

  static std::string key(const std::string& name);
  held_file* held(const std::string& name);
  held_file& hold(const std::string& name, bytes data);
  held_file* held_in_memory(const std::string& name);

  // output_calls: an existing file, the null device or a refusal is
  // looked at on disk, without a byte written; the rest is in memory.
  opened open(const std::string& name, making how, std::uint32_t permissions) override;
  bool write(handle file, std::uint64_t pos, std::span<const std::uint8_t> data, std::size_t& reached) override;
  bool cut(handle file, std::uint64_t size) override;
  bool flush(handle) override { return true; }
  bool close(handle file) override;
  files::cause last_cause() override { return last_cause_; }
  std::optional<files::file_identity> identity(handle file) override;
  bool stands_for(const std::string& name, handle file) override;
  std::string target(const std::string& name) override;
  bool rename_over(handle file, const std::string& from, const std::string& to) override;
  bool flush_folder(const std::string&) override { return true; }
  std::vector<std::string> names_in(const std::string& folder) override;
  bool remove_leftover(const std::string& name) override;
  std::uint64_t run_number() override { return real_.calls().run_number(); }
  void remove_when_ended(const std::string&, handle) override {}

  files::file_system& real_;
  std::map<std::string, held_file> held_;
  std::set<std::string> removed_;  // real files that the run removed
  std::map<handle, open_output> open_;
  handle next_handle_ = 1;
  files::cause last_cause_ = files::cause::none;
  std::uint64_t next_index_ = 1;
};

}  // namespace weave
