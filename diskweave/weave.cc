#include "diskweave/weave.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "diskweave/check_run.h"
#include "diskweave/edit_report.h"
#include "diskweave/exceptions.h"
#include "diskweave/file_match.h"
#include "diskweave/from_original.h"
#include "diskweave/list_reader.h"
#include "diskweave/load_rules.h"
#include "diskweave/merge_summary.h"
#include "diskweave/messages.h"
#include "diskweave/output.h"
#include "diskweave/patch_beside.h"
#include "front_door/answers.h"
#include "front_door/files_read.h"
#include "front_door/folder_lock.h"
#include "platform/path_rules.h"
#include "shared/disk_layout.h"
#include "shared/disk_model.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace weave {

namespace {

// Each step that can fail gives the stop that says why; run() prints it,
// once, and ends. The disk is built in memory from the list and the dump
// files, and its image written once, whole, after the last side, to a new
// file that replaces the name only when it is on disk: a merge that stops
// leaves an earlier file of the output's name as it was.
class merger {
 public:
  merger(files::file_system& fs, console::console& con, std::optional<program::given_name> from)
      : fs_(fs), con_(con), from_(std::move(from)) {}
  merger(const merger&) = delete;
  merger& operator=(const merger&) = delete;

  // The merge to its end for a check, on files that take no write.
  merge_end run_to_check(const program::settings& settings) {
    checking_ = true;
    merge_end end;
    end.stopped = merge(settings.name);
    end.warned = warned_;
    end.output = output_name_;
    return end;
  }

  int run(const program::settings& settings) {
    if (const auto why = merge(settings.name)) {
      con_.print(why->message);
      pause();
      return exit_status::failed;
    }
    pause();
    return exit_status::ok;
  }

 private:
  static constexpr std::string_view default_output_name = "quorl.tmp";
  using outcome = std::optional<stop>;

  outcome merge(const std::optional<program::given_name>& given) {
    // The merge works in the folder it is started in: the output is
    // reached as it was given.
    const std::optional<std::string> given_name = given ? std::optional(given->shown) : std::nullopt;
    // The image to compare with is read before anything is written.
    if (auto why = read_original()) return why;
    std::optional<runs::folder_lock> lock(std::in_place, fs_, con_);
    if (auto why = carry_out_exceptions(fs_, con_)) return why;
    con_.print("Diskweave, version 2\n");
    con_.print("Puts an FDS disk image back together from filelist.txt and the dump files.\n");
    con_.print("FDS File to write to:\n");
    // Input that ends before an answer writes the image to quorl.tmp: the
    // name is odd, and fixed so on purpose.
    // A check asks for no name.
    const auto answer = given_name ? given_name : checking_ ? std::nullopt : answer_at_prompt();
    // A name from the command line shows as if it had been typed.
    if (given_name) con_.print(*given_name + "\n");
    output target(fs_, answer.value_or(std::string(default_output_name)));
    output_name_ = target.name();
    // A name ending in .qd asks for a QD image, any other for a .fds.
    const bool qd = file_names::names_qd_image(target.name());
    if (auto why = read_list()) return why;
    // The name is looked at before the walk and its warnings, and the file
    // it stands for again before the rename.
    if (auto why = target.name_refused()) return why;
    if (original_) {
      if (auto why = replaces_original(fs_, *original_, target.name())) return why;
    }
    if (auto why = target.open()) return why;
    disk_of_list read;
    if (auto why = read_disk_of_list(fs_, list_data_, qd, read_, read)) return why;
    disk_ = std::move(read.disk);
    const bytes image = disk::encode(disk_, disk_.form);
    // The list and the dump files are read: the next run may work in them.
    lock.reset();
    std::optional<patch_beside> patch;
    if (original_) {
      patch.emplace(fs_, con_, *original_, target.name());
      if (auto why = patch->prepare(disk_, disk_.form, image, read_)) return why;
    }
    if (auto why = target.write(image, read_)) return why;
    tell(target.warning());
    for (const std::string& line : read.left_out) tell(line);
    if (!read.sides_left_out.empty()) tell(sides_left_out(static_cast<int>(disk_.sides.size()), read.sides_left_out));
    if (patch) return report_against_original(*patch, image, target.name(), answer.has_value());
    const merge_summary summary = summary_of(disk_, disk::side_form_of(disk_.form), read.sizes_at_split);
    tell(edit_report(summary) + load_warnings(summary));
    return merged(target.name(), answer.has_value());
  }

  // The lines told after the image; a check that meets a warning ends
  // with its own status.
  void tell(const std::string& report) {
    warned_ = warned_ || report.find("WARNING!") != std::string::npos;
    con_.print(report);
  }

  // A check says what would be written, never that it was.
  outcome merged(const std::string& name, bool named) {
    if (checking_) {
      con_.print("The image would be written to " + name + ".\n");
      return std::nullopt;
    }
    if (!named) con_.print("The image is written to " + name + ".\n");
    con_.print("Program files merged successfully.\n");
    return std::nullopt;
  }

  outcome read_original() {
    if (!from_) return std::nullopt;
    original_.emplace();
    if (auto why = weave::read_original(fs_, *from_, *original_)) return why;
    read_.add(original_->identity, runs::file_read::original_image);
    return std::nullopt;
  }

  // The new image is written: its files and sizes told against the
  // original's, then the patch from the original to it.
  outcome report_against_original(patch_beside& patch, const bytes& image, const std::string& name, bool named) {
    const merge_summary summary = summary_of(disk_, disk::side_form_of(disk_.form), sizes_in_original(original_->model, disk_));
    tell(report_against(*original_, disk_, image, summary) + load_warnings(summary));
    std::string line;
    if (auto why = patch.put_in_place(read_, checking_, line)) return why;
    con_.print(line);
    return merged(name, named);
  }

  // The answer; a new name that names no file loses the quotes of a drop
  // on a terminal, and one that holds a shell's quoting is read as a shell
  // word (my\ new\ game.fds, ~/out.fds).
  std::optional<std::string> answer_at_prompt() {
    auto answer = con_.read_answer();
    if (answer && !fs_.identity(*answer)) answer = console::new_name_as_meant(*answer, fs_.identity("~").has_value());
    return answer;
  }

  // The run may end at any pause (Ctrl-C, a closed window): nothing of the
  // image is on disk before it is whole, so the pause only waits.
  void pause() { con_.wait(); }

  outcome read_list() {
    const std::string name(list::file_name);
    files::file_identity opened;
    auto data = fs_.read(name, files::no_limit, &opened);
    if (!data) return cannot_open(name);
    read_.add(opened, runs::file_read::file_list);
    list_data_ = std::move(*data);
    return std::nullopt;
  }

  files::file_system& fs_;
  console::console& con_;
  std::optional<program::given_name> from_;  // the image to compare with
  std::optional<original_image> original_;  // read from it
  runs::read_set read_;  // the list, the dump files and rest files read
  bytes list_data_;
  disk::image disk_;  // the new image's disk
  bool checking_ = false;
  bool warned_ = false;  // the lines after the image hold a warning
  std::string output_name_;
};

}  // namespace

merge_end merge_to_check(files::file_system& fs, console::console& con, const program::settings& settings) {
  return merger(fs, con, settings.from).run_to_check(settings);
}

int run(files::file_system& fs, console::console& con, const program::settings& settings) {
  if (settings.check) return check(fs, con, settings);
  return merger(fs, con, settings.from).run(settings);
}

}  // namespace weave
