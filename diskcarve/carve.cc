#include "diskcarve/carve.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/findings.h"
#include "diskcarve/check_run.h"
#include "diskcarve/echo.h"
#include "diskcarve/file_in_progress.h"
#include "diskcarve/image_source.h"
#include "diskcarve/refusals.h"
#include "front_door/answers.h"
#include "front_door/files_read.h"
#include "front_door/folder_lock.h"
#include "front_door/split_end.h"
#include "platform/command_line.h"
#include "platform/path_rules.h"
#include "shared/disk_layout.h"
#include "shared/disk_model.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/list_writer.h"
#include "shared/text.h"

namespace carve {

namespace {

using text::format;

// Each step that can fail prints why and returns false; run() then ends
// with stop(). Those are all the places where a split can end.
class splitter {
 public:
  splitter(files::file_system& fs, console::console& con) : fs_(fs), con_(con) {}
  splitter(const splitter&) = delete;
  splitter& operator=(const splitter&) = delete;

  int run(const program::settings& settings) {
    const auto& given = settings.name;
    con_.print("Diskcarve, version 2.\n");
    con_.print("Takes an FDS disk image apart into filelist.txt and one dump file per disk file.\n");
    con_.print("FDS image filename\n");
    con_.print(" (best if filenames don't have spaces)\n");
    if (given) {
      // A name from the command line shows as if it had been typed.
      con_.print(given->shown + "\n");
      image_.name = given->shown;
      image_.path = given->in_folder;
    } else {
      image_.name = image_.path = answer_at_prompt();
    }
    lock_.emplace(fs_, con_);

    if (!told(read_image(fs_, image_))) return stop();
    if (!told(image_may_be_split(fs_, image_))) return stop();
    has_header_ = disk::splitter_sees_image_header(disk::byte_view(image_.data).at(0));
    // An image of more sides than a list holds is refused before its sides
    // are read.
    if (!told(too_many_sides(image_.data, has_header_, image_.name))) return stop();
    model_ = disk::decode(image_.data, has_header_);
    if (!told(disk_refused(model_, image_.name))) return stop();
    list_ = list::list_of(model_);
    // While the split runs, the list's side count holds 0; the count goes
    // over it when the split is done.
    list_.data[list::side_count] = list::unfinished_side_count;
    if (!create_list()) return stop();
    if (!write_sides()) return stop();

    const auto side_count = static_cast<int>(model_.sides.size());
    con_.print(format("Sides %d\n", side_count));
    // The list so far stays unfinished where it stands; the side count goes
    // into the whole list that replaces it once the dump files are on disk,
    // before the last pause: a run ended there leaves a complete split.
    list_done_ = static_cast<std::int64_t>(list_.data.size());
    if (!finish_list()) return stop();
    list_.data[list::side_count] = static_cast<std::uint8_t>(side_count);
    if (!put_split_in_place()) return stop();
    lock_.reset();
    pause();
    return exit_status::ok;
  }

 private:
  // The answer as typed when it names a file, so that a name with a quote
  // or a backslash in it opens; else the first other reading of it that
  // names one (a shell word, ~/ as the home folder). Where none does, the
  // answer as typed, and the message tells the reading tried.
  std::string answer_at_prompt() {
    std::string answer = con_.read_answer().value_or("");
    for (const std::string& reading : console::readings_of(answer)) {
      if (fs_.identity(reading)) return reading;
    }
    image_.read_as = console::read_as(answer);
    return answer;
  }

  // The run may end at any pause (Ctrl-C, a closed window): the list so far
  // goes on disk first.
  void pause() {
    list_file_.write_so_far(list_so_far());
    con_.wait();
  }

  // The split ends: its reason is on the console, the list keeps what was
  // written of it.
  int stop() {
    if (list_file_.is_open()) finish_list();
    lock_.reset();
    pause();
    return exit_status::failed;
  }

  // The file that an open found, whatever happened to its name since it
  // was looked at: it is left as it was when it is the image.
  std::unique_ptr<files::output_file> opened_apart_from_image(std::unique_ptr<files::output_file> file,
                                                              runs::file_read what) {
    if (!file || !image_.identity || file->identity() != image_.identity) return file;
    file->abandon();
    con_.print(image_replaced(image_, what));
    return nullptr;
  }

  // A refusal is told; false then.
  bool told(const std::optional<std::string>& refusal) {
    if (refusal) con_.print(*refusal);
    return !refusal;
  }

  bool create_list() {
    files::cause why;
    auto file = fs_.create(std::string(list::file_name), why);
    const bool opened = file != nullptr;
    if (list_file_.open(opened_apart_from_image(std::move(file), runs::file_read::file_list))) return true;
    if (opened) return false;
    con_.print("Error opening FILELIST.TXT.\n");
    con_.print(refusal_line(why, " Is filelist.txt read-only?\n"));
    return false;
  }

  // The line that says why the split cannot open a file, from the system's
  // cause; `otherwise` where it names none of the folder's or the disk's.
  static std::string refusal_line(files::cause why, const char* otherwise) {
    if (why == files::cause::no_space) return " Not enough disk space?\n";
    if (why != files::cause::write_protected) return otherwise;
    const auto folder = command_line::full_name(".");
    return " The folder " + folder.value_or(".") + " takes no new file: is it write-protected?\n";
  }

  // The dump files on disk, then the whole list in place of the unfinished
  // one.
  bool put_split_in_place() {
    const runs::split_end end = runs::put_split_in_place(fs_, std::string(list::file_name), list_.data, image_.identity);
    if (end.failed == runs::split_end::step::dump_files) {
      con_.print("Error closing the dump files.\n");
      con_.print(" Not enough disk space?\n");
      return false;
    }
    if (end.failed == runs::split_end::step::list_refused) {
      con_.print("Error opening FILELIST.TXT.\n");
      con_.print(refusal_line(end.why, " Is filelist.txt read-only?\n"));
      return false;
    }
    if (end.failed == runs::split_end::step::list) {
      con_.print("Error writing FILELIST.TXT.\n");
      con_.print(refusal_line(end.why, " Not enough disk space?\n"));
      return false;
    }
    if (end.folder_unflushed) {
      con_.print("WARNING! filelist.txt is in place, but its folder could not be flushed:\n"
                 " the rename may not be on disk yet.\n");
    }
    return true;
  }

  bool finish_list() {
    if (list_file_.close(list_so_far())) return true;
    con_.print("Error writing FILELIST.TXT.\n");
    con_.print(" Not enough disk space?\n");
    return false;
  }

  // The list as far as the split has gone: a run that stops, or is ended
  // at a pause, leaves it so.
  std::span<const std::uint8_t> list_so_far() const {
    return std::span(list_.data).first(static_cast<std::size_t>(list_done_));
  }

  // Each side's records with their echo, its dump files and its rest file.
  bool write_sides() {
    if (has_header_) {
      con_.print("HEADER\n");
    } else if (model_.form == disk::image_form::qd) {
      // A QD image's list is the list of the same disk as a plain image.
      con_.print("QD\n");
    }
    list_done_ = list_.head_end;
    // The list says it is not finished (its side count 0) on disk before
    // the first dump file is touched.
    if (!list_file_.put_on_disk(list_so_far())) return false;
    for (std::size_t index = 0; index < model_.sides.size(); ++index) {
      const disk::side& side = model_.sides[index];
      const list::side_places& places = list_.sides[index];
      side_letter_ = disk::side_letter(static_cast<int>(index));
      // A text that stands behind a wrong code: the code's line after the
      // echo tells it, as the check does.
      if (check::told_without_disk_info(model_, index)) {
        con_.print(format("Side %c does not begin with a disk information block.\n", side_letter_));
      }
      codes_ = disk::wrong_codes(model_, index);
      cut_ = list::cut_values(side);
      echo_side_header(side, places);
      if (!extract_files(side, places)) return false;
      if (!keep_rest(side)) return false;
      end_side(side, places);
    }
    return true;
  }

  void echo_side_header(const disk::side& side, const list::side_places& places) {
    for (std::size_t i = 0; i < list::side_record::field_count; ++i) {
      con_.print(side_field_echo(i, side) + cut_echo(i, std::nullopt, ""));
      if (i == list::side_record::unknown_19) {
        con_.print(crc_echo(side.disk_info_crc) +
                   code_echo(codes_, side, side_letter_, disk::block_kind::disk_info, std::nullopt));
      }
      if (i == list::side_record::file_count) {
        con_.print(crc_echo(side.file_amount_crc) +
                   code_echo(codes_, side, side_letter_, disk::block_kind::file_amount, std::nullopt));
      }
    }
    if (side.header_cut()) con_.print(cut_block_echo(model_.size, side.cut->bytes_missing));
    con_.print("Starting files.");
    list_done_ = places.record + list::side_record::length;
    pause();
  }

  // False when a dump file could not be written; the message is printed.
  bool extract_files(const disk::side& side, const list::side_places& places) {
    const std::size_t counted = static_cast<std::size_t>(side.counted_files_held());
    for (std::size_t k = 0; k < side.files.size(); ++k) {
      const disk::disk_file& file = side.files[k];
      const std::string dump_name = file_names::dump_file_name(file.number(), side_letter_);
      con_.print(file_echo(file, dump_name) + cut_echo(std::nullopt, k, dump_name) +
                 cut_block_echo(model_.size, file.bytes_past_end) +
                 crc_echo(file.header_crc) + crc_echo(file.data_crc) +
                 code_echo(codes_, side, side_letter_, disk::block_kind::file_data, k));
      list_done_ = places.file_records[k] + list::file_record::length;

      if (!write_dump_file(dump_name, file.data)) return false;
      // After the last counted file, and after each hidden one, the byte
      // that follows tells whether a hidden file comes next.
      if (!side.counted_file_missing_at && (file.hidden || k + 1 == counted)) {
        con_.print(look_out_echo(side, k, side.start + disk::side_form_of(model_.form).size));
        pause();
      }
    }
    // Real disks may count more files than they hold: where a counted
    // file's header block code is missing, the side's files end.
    if (side.counted_file_missing_at) {
      const bool header_cut = side.cut && side.cut->block == disk::block_kind::file_header;
      con_.print(missing_files_echo(side) +
                 code_echo(codes_, side, side_letter_, disk::block_kind::file_header, std::nullopt) +
                 (header_cut ? cut_block_echo(model_.size, side.cut->bytes_missing) : std::string()));
      pause();
    }
    return true;
  }

  // The warnings of the side's values that the list cannot hold whole:
  // those of the side record's field `field`, or of its file `file`.
  std::string cut_echo(std::optional<std::size_t> field, std::optional<std::size_t> file,
                       const std::string& dump_name) const {
    std::string lines;
    for (const list::cut_value& cut : cut_) {
      if (cut.file != file || (field && cut.field != *field)) continue;
      lines += cut_value_echo(cut, side_letter_, dump_name);
    }
    return lines;
  }

  // A dump file, or the side's rest file where `what` says so.
  bool write_dump_file(const std::string& name, const bytes& data,
                       runs::file_read what = runs::file_read::dump_file) {
    files::cause why = files::cause::not_writable;
    auto dump = file_names::is_plain_file_name(name) ? fs_.create(name, why) : nullptr;
    if (dump && !(dump = opened_apart_from_image(std::move(dump), what))) return false;
    if (!dump) {
      con_.print("Cannot save to file " + name + "\n");
      con_.print(refusal_line(why, " Read-only set? Not enough disk space?\n"));
      return false;
    }
    // On disk before the list takes its count.
    dump->flush_when_closed();
    if (!files::finish(*dump, data)) {
      con_.print("Error closing " + name + " file.\n");
      con_.print(" Not enough disk space?\n");
      return false;
    }
    return true;
  }

  // What the side holds after its files, up to its last non-zero byte
  // within the image: data that copy-protected disks keep there, saved to
  // the side's rest file. A side without one leaves no rest file of its
  // letter from an earlier split.
  bool keep_rest(const disk::side& side) {
    const std::string name = file_names::rest_file_name(side_letter_);
    if (side.rest.empty()) return remove_stale_rest(name);
    con_.print(format("The side holds %lld more %s after its files, from %llx: saved to ",
                      static_cast<long long>(side.rest.size()), side.rest.size() == 1 ? "byte" : "bytes",
                      static_cast<unsigned long long>(side.files_end)) +
               name + ".\n");
    return write_dump_file(name, side.rest, runs::file_read::rest_file);
  }

  bool remove_stale_rest(const std::string& name) {
    if (!fs_.identity(name) || fs_.remove(name)) return true;
    con_.print("ERROR! Cannot remove " + name + ", the rest of an earlier split.\n");
    return false;
  }

  void end_side(const disk::side& side, const list::side_places& places) {
    const int tally = list::side_tally(side);
    con_.print(format("Total Disk space used:%x(%d)\n", tally, tally));
    con_.print("End of disk side.\n");
    list_done_ = places.trailer + list::side_trailer::tally_line.end + static_cast<std::int64_t>(list::line_end.size());
    pause();
    list_done_ = places.end;
  }

  files::file_system& fs_;
  console::console& con_;
  std::optional<runs::folder_lock> lock_;  // from the answer to the list's end
  image_source image_;
  disk::image model_;
  bool has_header_ = false;
  file_in_progress list_file_;
  list::written_list list_;
  std::int64_t list_done_ = 0;  // how much of the list the split has written
  char side_letter_ = 'a';
  std::vector<disk::wrong_code> codes_;  // of the side
  std::vector<list::cut_value> cut_;     // of the side: values the list cannot hold whole
};

}  // namespace

int run(files::file_system& fs, console::console& con, const program::settings& settings) {
  if (settings.check) return check(fs, con, settings.images, settings.json);
  return splitter(fs, con).run(settings);
}

}  // namespace carve
