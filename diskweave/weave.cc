#include "diskweave/weave.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "diskweave/check_run.h"
#include "diskweave/edit_report.h"
#include "diskweave/exceptions.h"
#include "diskweave/file_match.h"
#include "diskweave/from_original.h"
#include "diskweave/hex_text.h"
#include "diskweave/load_rules.h"
#include "diskweave/merge_summary.h"
#include "diskweave/messages.h"
#include "diskweave/output.h"
#include "diskweave/patch_beside.h"
#include "front_door/answers.h"
#include "front_door/files_read.h"
#include "front_door/folder_lock.h"
#include "platform/path_rules.h"
#include "platform/utf8.h"
#include "shared/disk_layout.h"
#include "shared/disk_model.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/list_view.h"
#include "shared/text.h"

namespace weave {

namespace {

namespace side_record = list::side_record;
namespace file_record = list::file_record;

void append(bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void append_le16(bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Bytes written into a block from `offset` on.
template <std::size_t n>
void put_at(std::array<std::uint8_t, n>& block, int offset, const bytes& values) {
  std::copy(values.begin(), values.end(), block.begin() + offset);
}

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
    form_ = qd ? disk::qd_form : disk::fds_form;
    if (auto why = read_list()) return why;
    // The name is looked at before the walk and its warnings, and the file
    // it stands for again before the rename.
    if (auto why = target.name_refused()) return why;
    if (original_) {
      if (auto why = replaces_original(fs_, *original_, target.name())) return why;
    }
    if (auto why = target.open()) return why;
    const auto head = list_.head();
    if (head.wrong) return list_fault(*head.wrong);
    // A QD image has no image header, whatever the list says.
    const disk::image_form form = qd                ? disk::image_form::qd
                                  : head.at.header ? disk::image_form::with_header
                                                   : disk::image_form::without_header;
    cursor_ = head.at.next();

    for (int side = 0; side < head.at.sides; ++side) {
      side_letter_ = disk::side_letter(side);
      disk_.sides.push_back(disk::new_side());
      sizes_at_split_.emplace_back();
      side_tally_ = form_.first_file_header();
      if (auto why = rebuild_side_header()) return why;
      if (auto why = rebuild_files()) return why;
      if (auto why = skip_records_not_rebuilt()) return why;
      if (auto why = pass_side_trailer()) return why;
      if (auto why = rebuild_rest()) return why;
    }

    const std::vector<char> left_out = sides_after(cursor_, head.at.sides);
    const bytes image = disk::encode(disk_, form);
    // The list and the dump files are read: the next run may work in them.
    lock.reset();
    std::optional<patch_beside> patch;
    if (original_) {
      patch.emplace(fs_, con_, *original_, target.name());
      if (auto why = patch->prepare(disk_, form, image, read_)) return why;
    }
    if (auto why = target.write(image, read_)) return why;
    tell(target.warning());
    if (!left_out.empty()) tell(sides_left_out(head.at.sides, left_out));
    if (patch) return report_against_original(*patch, target.name(), answer.has_value());
    const merge_summary summary = summary_of(disk_, form_, sizes_at_split_);
    tell(edit_report(summary) + load_warnings(summary));
    return merged(target.name(), answer.has_value());
  }

  // The lines told after the image; a check that meets a warning ends
  // with its own status.
  void tell(const std::string& report) {
    warned_ = warned_ || report.find("WARNING!") != std::string::npos;
    con_.print(report);
  }

  outcome merged(const std::string& name, bool named) {
    if (!named) con_.print((checking_ ? "The image would be written to " : "The image is written to ") + name + ".\n");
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
  outcome report_against_original(patch_beside& patch, const std::string& name, bool named) {
    const merge_summary summary = summary_of(disk_, form_, sizes_in_original(original_->model, disk_));
    tell(report_against(*original_, disk_, summary) + load_warnings(summary));
    std::string line;
    if (auto why = patch.put_in_place(read_, line)) return why;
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
    // An editor may begin the list with a byte order mark: the list is read
    // after it, as the split wrote it.
    const std::size_t mark = list_data_.size() - utf8::after_byte_order_mark(as_text(list_data_)).size();
    list_ = list::list_view(std::span(list_data_).subspan(mark));
    return std::nullopt;
  }

  // width characters of the list; its lines' ends have been checked, so
  // the list holds them.
  std::string_view text(std::int64_t pos, int width) const { return list_.text(pos, width); }

  // A hex field's value, or the stop when a character of it is no hex
  // digit: an image built from a value the list does not hold is no image
  // of it.
  outcome hex_field(std::int64_t pos, int width, std::int32_t& value) {
    const std::string_view field = text(pos, width);
    const hex_value decoded = hexs_to_hex(field);
    if (decoded.invalid_characters != 0) return invalid_hex(field, list_.line_number(pos));
    value = decoded.value;
    return std::nullopt;
  }

  // Appends the bytes of the field whose first value stands at pos: each
  // value's digits decoded (a 16-bit value low byte first), or its raw byte.
  outcome read_field(bytes& out, std::int64_t pos, const list::field& field) {
    for (int i = 0; i < field.values; ++i) {
      const std::int64_t at = pos + field.value_offset(i);
      if (field.digits == 0) {
        append(out, text(at, 1));
        continue;
      }
      std::int32_t value = 0;
      if (auto why = hex_field(at, field.digits, value)) return why;
      if (field.digits == 4) {
        append_le16(out, static_cast<std::uint32_t>(value));
      } else {
        out.push_back(static_cast<std::uint8_t>(value));
      }
    }
    return std::nullopt;
  }

  // The disk information block's unknown 5 line holds its five groups: one
  // more or less would move every block after it on the side.
  outcome groups_kept(const list::side_record_place& place) {
    const int belong = side_record::layout.fields[side_record::unknown_5].values;
    if (place.group_count() == belong) return std::nullopt;
    return byte_groups(list_.line_number(place.line(side_record::unknown_5).start), place.group_count(), belong);
  }

  // The disk info block and the file amount block, from the side record at
  // the cursor; every line of the record ends where it should before a
  // field is read.
  outcome rebuild_side_header() {
    const auto record = list_.side_record(cursor_);
    if (record.wrong) return list_fault(*record.wrong);
    const list::side_record_place& place = record.at;
    if (auto why = groups_kept(place)) return why;
    const auto& fields = side_record::layout.fields;

    // The disk info block's fields, from the maker on, in the record's order.
    bytes info;
    for (std::size_t i = side_record::maker; i < side_record::unknown_5; ++i) {
      if (auto why = read_field(info, place.value(i), fields[i])) return why;
    }
    for (int group = 0; group < place.group_count(); ++group) {
      std::int32_t value = 0;
      if (auto why = hex_field(place.group(group), fields[side_record::unknown_5].digits, value)) return why;
      info.push_back(static_cast<std::uint8_t>(value));
    }
    for (std::size_t i = side_record::release; i < side_record::file_count; ++i) {
      if (auto why = read_field(info, place.value(i), fields[i])) return why;
    }
    if (auto why = hex_field(place.value(side_record::file_count), fields[side_record::file_count].digits,
                             pending_files_)) {
      return why;
    }
    disk::side& side = disk_.sides.back();
    put_at(side.blocks, disk::maker, info);
    side.blocks[disk::file_count] = static_cast<std::uint8_t>(pending_files_);
    cursor_ = place.next();
    return std::nullopt;
  }

  // The side's files: the counted ones, then hidden ones while the look-out
  // finds them. A side that counts more files than it holds has its
  // trailer where a counted file's record would be: its files end there.
  outcome rebuild_files() {
    while (pending_files_ > 0) {
      switch (list_.record_at(cursor_)) {
        case list::next_record::ends_early:
        case list::next_record::neither:
          return list_fault(list_.no_record_at(cursor_));
        case list::next_record::trailer:
          return std::nullopt;
        case list::next_record::file:
          break;
      }
      const auto record = list_.file_record(cursor_);
      if (record.wrong) return list_fault(*record.wrong);
      // The file header block's fields in the record's order; the size
      // comes from the dump file.
      disk::disk_file file = disk::new_file();
      bytes fields;
      for (std::size_t i = 0; i < file_record::field_count; ++i) {
        if (i == file_record::size) {
          append_le16(fields, 0);
        } else {
          if (auto why = read_field(fields, record.at.value(i), file_record::layout.fields[i])) return why;
        }
      }
      put_at(file.header, disk::file_number, fields);
      cursor_ = record.at.next();

      const std::string name = file_names::dump_file_name(file.number(), side_letter_);
      // Measured first: a dump file too large for a disk file is not read whole.
      files::file_identity opened;
      auto data = fs_.read(name, disk::max_file_size, &opened);
      if (!data) return not_read(name);
      read_.add(opened, runs::file_read::dump_file);
      if (data->size() > static_cast<std::size_t>(disk::max_file_size)) {
        return dump_file_too_long(name, disk::max_file_size);
      }
      const std::int64_t length = form_.file_bytes(static_cast<std::int64_t>(data->size()));
      file.data = std::move(*data);
      file.hidden = disk_.sides.back().files.size() >= disk_.sides.back().file_count();
      disk_.sides.back().files.push_back(std::move(file));
      sizes_at_split_.back().push_back(
          size_at_split(text(record.at.value(file_record::size), file_record::layout.fields[file_record::size].digits)));
      if (auto why = fits_on_side(name, length)) return why;
      side_tally_ += length;

      if (--pending_files_ == 0 && look_out()) pending_files_ = 1;
    }
    return std::nullopt;
  }

  // Why a dump or rest file was not read: it is missing, or there and
  // unreadable.
  stop not_read(const std::string& name) {
    return fs_.is_regular_file(name) ? dump_file_unreadable(name) : dump_file_missing(name);
  }

  // Whether `length` more bytes of the file `name` fit on the side; the
  // stop gives what the side would take with them, and which of its files
  // read so far grew since the split.
  outcome fits_on_side(const std::string& name, std::int64_t length) {
    const std::int64_t would_take = side_tally_ + length;
    if (would_take <= form_.size) return std::nullopt;
    return does_not_fit(name, side_letter_, form_.size, would_take, grown_on_side());
  }

  // The side's files read so far that are longer than their [SIZE], the
  // largest growth first, in the list's order where two grew alike.
  std::vector<file_growth> grown_on_side() const {
    const std::vector<disk::disk_file>& files = disk_.sides.back().files;
    const std::vector<std::optional<std::int64_t>>& at_split = sizes_at_split_.back();
    std::vector<file_growth> grown;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto size = static_cast<std::int64_t>(files[i].data.size());
      if (!at_split[i] || size <= *at_split[i]) continue;
      grown.push_back({file_names::dump_file_name(files[i].number(), side_letter_), size - *at_split[i]});
    }
    std::stable_sort(grown.begin(), grown.end(),
                     [](const file_growth& a, const file_growth& b) { return a.bytes > b.bytes; });
    return grown;
  }

  // What the side held after its files, where its split saved a rest file:
  // it follows the last file, before the zero fill. A rest file that is
  // there but cannot be read stops the merge rather than leave it out.
  outcome rebuild_rest() {
    const std::string name = file_names::rest_file_name(side_letter_);
    if (!fs_.is_regular_file(name)) return std::nullopt;
    // Measured first: more than a side holds is not read whole.
    files::file_identity opened;
    auto data = fs_.read(name, static_cast<std::uint64_t>(form_.size), &opened);
    if (!data) return not_read(name);
    read_.add(opened, runs::file_read::dump_file);
    if (auto why = fits_on_side(name, static_cast<std::int64_t>(data->size()))) return why;
    side_tally_ += static_cast<std::int64_t>(data->size());
    disk_.sides.back().rest = std::move(*data);
    return std::nullopt;
  }

  // After the counted files: whether the next record is a hidden file to
  // rebuild. It is when the record is there and the dump file of its own
  // number exists, whatever that number is: one that cannot be read is
  // then refused when it is read, never left out.
  bool look_out() {
    if (list_.record_at(cursor_) != list::next_record::file) return false;
    const auto digits = list_.file_number_digits(list::file_record_place{cursor_});
    if (!digits || !std::all_of(digits->begin(), digits->end(), is_hex_digit)) return false;
    const auto number = static_cast<std::uint8_t>(hexs_to_hex(*digits).value);
    return fs_.is_regular_file(file_names::dump_file_name(number, side_letter_));
  }

  // Records of the side that were not rebuilt (a hidden file out of turn,
  // a removed dump file, records after a file count of 0), so that the next
  // side is read from its own side record.
  outcome skip_records_not_rebuilt() {
    while (list_.record_at(cursor_) == list::next_record::file) {
      const auto record = list_.file_record(cursor_);
      if (record.wrong) return list_fault(*record.wrong);
      cursor_ = record.at.next();
    }
    return std::nullopt;
  }

  // The letters of the whole sides that the list holds from `pos` on, after
  // the `counted` sides that its [SIDES] says: a count edited lower leaves
  // them out of the image.
  std::vector<char> sides_after(std::int64_t pos, int counted) const {
    std::vector<char> letters;
    const std::string_view maker_key = side_record::layout.fields[side_record::maker].key;
    while (list_.holds_text(pos, maker_key)) {
      const auto record = list_.side_record(pos);
      if (record.wrong) break;
      pos = record.at.next();
      while (list_.record_at(pos) == list::next_record::file) {
        const auto file = list_.file_record(pos);
        if (file.wrong) return letters;
        pos = file.at.next();
      }
      if (list_.record_at(pos) != list::next_record::trailer) break;
      const auto trailer = list_.trailer(pos);
      if (trailer.wrong) break;
      pos = trailer.at.next();
      letters.push_back(disk::side_letter(counted + static_cast<int>(letters.size())));
    }
    return letters;
  }

  // The side's trailer stands where its records end, whole; the next side
  // record follows it.
  outcome pass_side_trailer() {
    if (list_.record_at(cursor_) != list::next_record::trailer) return list_fault(list_.no_record_at(cursor_));
    const auto trailer = list_.trailer(cursor_);
    if (trailer.wrong) return list_fault(*trailer.wrong);
    cursor_ = trailer.at.next();
    return std::nullopt;
  }

  files::file_system& fs_;
  console::console& con_;
  std::optional<program::given_name> from_;  // the image to compare with
  std::optional<original_image> original_;  // read from it
  runs::read_set read_;  // the list, the dump files and rest files read
  bytes list_data_;
  list::list_view list_{{}};
  disk::image disk_;  // the new image's disk, side by side
  // Each file's [SIZE], side by side, in the order of the disk's files.
  std::vector<std::vector<std::optional<std::int64_t>>> sizes_at_split_;
  std::int64_t cursor_ = 0;
  std::int64_t side_tally_ = 0;  // what the side's blocks and rest take so far
  char side_letter_ = 'a';
  std::int32_t pending_files_ = 0;
  disk::side_form form_ = disk::fds_form;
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
