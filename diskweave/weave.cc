#include "diskweave/weave.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "diskweave/edit_report.h"
#include "diskweave/exceptions.h"
#include "diskweave/hex_text.h"
#include "diskweave/load_rules.h"
#include "diskweave/merge_summary.h"
#include "diskweave/messages.h"
#include "diskweave/output.h"
#include "front_door/files_read.h"
#include "platform/path_rules.h"
#include "platform/utf8.h"
#include "shared/crc.h"
#include "shared/disk_layout.h"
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

// Each step that can fail prints why and returns false; run() then ends
// with stop(). Those are all the places where a merge can end. The image
// is built in memory and written once, whole, after the last side, to a
// new file that replaces the name only when it is on disk: a merge that
// stops leaves an earlier file of the output's name as it was.
class merger {
 public:
  merger(files::file_system& fs, console::console& con) : fs_(fs), con_(con) {}
  merger(const merger&) = delete;
  merger& operator=(const merger&) = delete;

  int run(const program::settings& settings) {
    const auto& given = settings.name;
    // The merge works in the folder it is started in: the output is
    // reached as it was given.
    const std::optional<std::string> given_name = given ? std::optional(given->shown) : std::nullopt;
    if (!carry_out_exceptions(fs_, con_)) return stop();
    con_.print("Diskweave, version 2\n");
    con_.print("Puts an FDS disk image back together from filelist.txt and the dump files.\n");
    con_.print("FDS File to write to:\n");
    // Input that ends before an answer writes the image to quorl.tmp: the
    // name is odd, and fixed so on purpose.
    const auto answer = given_name ? given_name : answer_at_prompt();
    // A name from the command line shows as if it had been typed.
    if (given_name) con_.print(*given_name + "\n");
    const output target(fs_, con_, answer.value_or(std::string(default_output_name)));
    // A name ending in .qd asks for a QD image, any other for a .fds.
    form_ = file_names::names_qd_image(target.name()) ? disk::qd_form : disk::fds_form;
    if (!read_list()) return stop();
    // The name is looked at before the walk and its warnings, and the file
    // it stands for again before the rename.
    if (!target.name_allowed()) return stop();
    if (!target.can_be_created()) return stop();
    const auto head = list_.head();
    if (reported(head.wrong)) return stop();
    // A QD image has no image header, whatever the list says.
    if (head.at.header && !form_.has_crcs()) {
      append(out_, disk::image_header_magic);
      out_.resize(disk::image_header_size, 0);
      out_[disk::image_header_side_count] = static_cast<std::uint8_t>(head.at.sides);
    }
    cursor_ = head.at.next();

    for (int side = 0; side < head.at.sides; ++side) {
      side_letter_ = disk::side_letter(side);
      side_tally_ = 0;
      if (!rebuild_side_header()) return stop();
      summary_.sides.push_back({.letter = side_letter_, .file_count = pending_files_, .files = {}, .blocks_end = 0});
      if (!rebuild_files()) return stop();
      summary_.sides.back().blocks_end = side_tally_;
      if (!skip_records_not_rebuilt()) return stop();
      if (!pass_side_trailer()) return stop();
      if (!rebuild_rest()) return stop();
      out_.resize(out_.size() + (form_.size - side_tally_), 0);
    }

    if (!target.write(out_, read_)) return stop();
    summary_.qd = form_.has_crcs();
    con_.print(edit_report(summary_) + load_warnings(summary_));
    if (!answer) con_.print("The image is written to " + target.name() + ".\n");
    con_.print("Program files merged successfully.\n");
    pause();
    return exit_status::ok;
  }

 private:
  static constexpr std::string_view default_output_name = "quorl.tmp";

  // The answer; a new name that names no file loses the quotes of a drop
  // on a terminal.
  std::optional<std::string> answer_at_prompt() {
    auto answer = con_.read_answer();
    if (answer && !fs_.identity(*answer)) answer = console::new_name_unquoted(*answer);
    return answer;
  }

  // The run may end at any pause (Ctrl-C, a closed window): nothing of the
  // image is on disk before it is whole, so the pause only waits.
  void pause() { con_.wait(); }

  // The merge ends: its reason is on the console, and nothing of the image
  // has been written.
  int stop() {
    pause();
    return exit_status::failed;
  }

  // Reports the fault, if there is one; true when there was.
  bool reported(const std::optional<list::fault>& wrong) {
    if (wrong) report_list_fault(con_, *wrong);
    return wrong.has_value();
  }

  bool read_list() {
    const std::string name(list::file_name);
    files::file_identity opened;
    auto data = fs_.read(name, files::no_limit, &opened);
    if (!data) {
      report_cannot_open(con_, name);
      return false;
    }
    read_.add(opened, runs::file_read::file_list);
    list_data_ = std::move(*data);
    // An editor may begin the list with a byte order mark: the list is read
    // after it, as the split wrote it.
    if (as_text(list_data_).starts_with(utf8::byte_order_mark)) {
      const auto mark = static_cast<std::ptrdiff_t>(utf8::byte_order_mark.size());
      list_data_.erase(list_data_.begin(), list_data_.begin() + mark);
    }
    list_ = list::list_view(list_data_);
    return true;
  }

  // width characters of the list; its lines' ends have been checked, so
  // the list holds them.
  std::string_view text(std::int64_t pos, int width) const { return list_.text(pos, width); }

  // A hex field's value, or nothing when a character of it is no hex
  // digit: the field is reported once, and the merge stops there, since
  // an image built from a value the list does not hold is no image of it.
  std::optional<std::int32_t> hex_field(std::int64_t pos, int width) {
    const std::string_view field = text(pos, width);
    const hex_value decoded = hexs_to_hex(field);
    if (decoded.invalid_characters == 0) return decoded.value;
    con_.print("ERROR! Invalid hex string " + std::string(field.substr(0, field.find('\0'))) + " read!\n");
    return std::nullopt;
  }

  // Appends the bytes of the field whose first value stands at pos: each
  // value's digits decoded (a 16-bit value low byte first), or its raw byte.
  // False when a value's digits are no hex digits.
  bool read_field(bytes& out, std::int64_t pos, const list::field& field) {
    for (int i = 0; i < field.values; ++i) {
      const std::int64_t at = pos + field.value_offset(i);
      if (field.digits == 0) {
        append(out, text(at, 1));
        continue;
      }
      const auto value = hex_field(at, field.digits);
      if (!value) return false;
      if (field.digits == 4) {
        append_le16(out, static_cast<std::uint32_t>(*value));
      } else {
        out.push_back(static_cast<std::uint8_t>(*value));
      }
    }
    return true;
  }

  // The disk information block's unknown 5 line holds its five groups: one
  // more or less would move every block after it on the side.
  bool groups_kept(const list::side_record_place& place) {
    const int belong = side_record::layout.fields[side_record::unknown_5].values;
    if (place.group_count() == belong) return true;
    con_.print(text::format("ERROR! Line %lld of %s holds %d byte groups where %d belong.\n",
                            static_cast<long long>(list_.line_number(place.line(side_record::unknown_5).start)),
                            list::file_name.data(), place.group_count(), belong));
    return false;
  }

  // The disk info block and the file amount block, from the side record at
  // the cursor; every line of the record ends where it should before a
  // field is read.
  bool rebuild_side_header() {
    const auto record = list_.side_record(cursor_);
    if (reported(record.wrong)) return false;
    const list::side_record_place& place = record.at;
    if (!groups_kept(place)) return false;
    const auto& fields = side_record::layout.fields;

    bytes block(1, disk::disk_info_block_code);
    block.reserve(disk::fds_form.first_file_header());
    append(block, disk::nintendo_text);
    for (std::size_t i = side_record::maker; i < side_record::unknown_5; ++i) {
      if (!read_field(block, place.value(i), fields[i])) return false;
    }
    for (int group = 0; group < place.group_count(); ++group) {
      const auto value = hex_field(place.group(group), fields[side_record::unknown_5].digits);
      if (!value) return false;
      block.push_back(static_cast<std::uint8_t>(*value));
    }
    for (std::size_t i = side_record::release; i < side_record::file_count; ++i) {
      if (!read_field(block, place.value(i), fields[i])) return false;
    }
    block.push_back(disk::file_amount_block_code);
    const auto count = hex_field(place.value(side_record::file_count), fields[side_record::file_count].digits);
    if (!count) return false;
    pending_files_ = *count;
    block.push_back(static_cast<std::uint8_t>(pending_files_));

    // The disk info block, then the file amount block: its code and the count.
    const auto file_amount = block.end() - disk::file_amount_block_size;
    append_block({block.begin(), file_amount});
    append_block({file_amount, block.end()});
    cursor_ = place.next();
    return true;
  }

  // The side's files: the counted ones, then hidden ones while the look-out
  // finds them. A side that counts more files than it holds has its
  // trailer where a counted file's record would be: its files end there.
  bool rebuild_files() {
    while (pending_files_ > 0) {
      switch (list_.record_at(cursor_)) {
        case list::next_record::ends_early:
        case list::next_record::neither:
          return !reported(list_.no_record_at(cursor_));
        case list::next_record::trailer:
          return true;
        case list::next_record::file:
          break;
      }
      const auto record = list_.file_record(cursor_);
      if (reported(record.wrong)) return false;
      // The file header block, its fields in the record's order; the size
      // comes from the dump file.
      bytes header(1, disk::file_header_block_code);
      for (std::size_t i = 0; i < file_record::field_count; ++i) {
        if (i == file_record::size) {
          append_le16(header, 0);
        } else {
          if (!read_field(header, record.at.value(i), file_record::layout.fields[i])) return false;
        }
      }
      header.push_back(disk::file_data_block_code);
      cursor_ = record.at.next();

      const std::uint8_t number = header[disk::file_number];
      const std::string name = file_names::dump_file_name(number, side_letter_);
      // Measured first: a dump file too large for a disk file is not read whole.
      files::file_identity opened;
      const auto data = fs_.read(name, disk::max_file_size, &opened);
      if (!data) {
        // "!." is the message's fixed ending, odd on purpose.
        con_.print("ERROR! Cannot open file " + name + "!.\n");
        return false;
      }
      read_.add(opened, runs::file_read::dump_file);
      if (data->size() > static_cast<std::size_t>(disk::max_file_size)) {
        con_.print("ERROR! " + name +
                   text::format(" is longer than %d bytes, the most a disk file can hold.\n", disk::max_file_size));
        return false;
      }
      if (!fits_on_side(name, form_.file_bytes(static_cast<std::int64_t>(data->size())))) return false;
      header[disk::file_size] = static_cast<std::uint8_t>(data->size() & 0xFF);
      header[disk::file_size + 1] = static_cast<std::uint8_t>(data->size() >> 8);
      // The file header block, then the file data block: its code and the data.
      const auto data_block = header.begin() + disk::file_header_block_size;
      append_block({header.begin(), data_block});
      const std::size_t data_block_start = out_.size();
      out_.insert(out_.end(), data_block, header.end());
      out_.insert(out_.end(), data->begin(), data->end());
      end_block(data_block_start);
      summary_.sides.back().files.push_back(
          {.dump_name = name,
           .type = header[disk::file_type],
           .load_address = static_cast<std::uint16_t>(header[disk::ram_address] | header[disk::ram_address + 1] << 8),
           .size_at_split = size_at_split(
               text(record.at.value(file_record::size), file_record::layout.fields[file_record::size].digits)),
           .size = static_cast<std::int64_t>(data->size())});

      if (--pending_files_ == 0 && look_out()) pending_files_ = 1;
    }
    return true;
  }

  // Appends a block to the side, and in a QD side its CRC after it.
  void append_block(std::span<const std::uint8_t> block) {
    const std::size_t start = out_.size();
    out_.insert(out_.end(), block.begin(), block.end());
    end_block(start);
  }

  // The block from `start` to the end of the image so far is complete:
  // counted on the side, and in a QD side followed by its CRC.
  void end_block(std::size_t start) {
    side_tally_ += static_cast<std::uint32_t>(out_.size() - start);
    if (!form_.has_crcs()) return;
    append_le16(out_, crc::block_crc(std::span(out_).subspan(start)));
    side_tally_ += static_cast<std::uint32_t>(form_.crc_size);
  }

  // Whether `length` more bytes of the file `name` fit on the side; the
  // message gives what the side would take with them.
  bool fits_on_side(const std::string& name, std::int64_t length) {
    const std::int64_t would_take = side_tally_ + length;
    if (would_take <= form_.size) return true;
    con_.print("ERROR! " + name + " does not fit on side " + side_letter_ +
               text::format(": a side holds %d bytes.\n", form_.size));
    con_.print(text::format(" The side's files would take %lld bytes.\n", static_cast<long long>(would_take)));
    return false;
  }

  // What the side held after its files, where its split saved a rest file:
  // it follows the last file, before the zero fill. A rest file that is
  // there but cannot be read stops the merge rather than leave it out.
  bool rebuild_rest() {
    const std::string name = file_names::rest_file_name(side_letter_);
    if (!fs_.is_regular_file(name)) return true;
    // Measured first: more than a side holds is not read whole.
    files::file_identity opened;
    const auto data = fs_.read(name, static_cast<std::uint64_t>(form_.size), &opened);
    if (!data) {
      con_.print("ERROR! Cannot open file " + name + "!.\n");
      return false;
    }
    read_.add(opened, runs::file_read::dump_file);
    if (!fits_on_side(name, static_cast<std::int64_t>(data->size()))) return false;
    out_.insert(out_.end(), data->begin(), data->end());
    side_tally_ += static_cast<std::uint32_t>(data->size());
    return true;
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
  bool skip_records_not_rebuilt() {
    while (list_.record_at(cursor_) == list::next_record::file) {
      const auto record = list_.file_record(cursor_);
      if (reported(record.wrong)) return false;
      cursor_ = record.at.next();
    }
    return true;
  }

  // The side's trailer stands where its records end, whole; the next side
  // record follows it.
  bool pass_side_trailer() {
    if (list_.record_at(cursor_) != list::next_record::trailer) return !reported(list_.no_record_at(cursor_));
    const auto trailer = list_.trailer(cursor_);
    if (reported(trailer.wrong)) return false;
    cursor_ = trailer.at.next();
    return true;
  }

  files::file_system& fs_;
  console::console& con_;
  runs::read_set read_;  // the list, the dump files and rest files read
  bytes list_data_;
  list::list_view list_{{}};
  bytes out_;
  std::int64_t cursor_ = 0;
  std::uint32_t side_tally_ = 0;
  char side_letter_ = 'a';
  std::int32_t pending_files_ = 0;
  disk::side_form form_ = disk::fds_form;
  merge_summary summary_;
};

}  // namespace

int run(files::file_system& fs, console::console& con, const program::settings& settings) {
  return merger(fs, con).run(settings);
}

}  // namespace weave
