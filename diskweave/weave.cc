#include "diskweave/weave.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "diskweave/exceptions.h"
#include "diskweave/files_read.h"
#include "diskweave/hex_text.h"
#include "diskweave/messages.h"
#include "shared/crc.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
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
// with stop(). Those are all the places where a merge can end.
class merger {
 public:
  merger(files::file_system& fs, console::console& con) : fs_(fs), con_(con) {}
  merger(const merger&) = delete;
  merger& operator=(const merger&) = delete;

  int run() {
    if (!carry_out_exceptions(fs_, con_)) return stop();
    con_.print("Diskweave, version 2\n");
    con_.print("Puts an FDS disk image back together from filelist.txt and the dump files.\n");
    con_.print("FDS File to write to:\n");
    // Input that ends before a word writes the image to quorl.tmp: the name
    // is odd, and fixed so on purpose.
    output_name_ = con_.read_word().value_or("quorl.tmp");
    if (!read_list()) return stop();
    if (!output_name_allowed()) return stop();
    if (!line_ends_kept()) return stop();
    if (!create_output()) return stop();
    form_ = file_names::names_qd_image(output_name_) ? disk::qd_form : disk::fds_form;

    if (!holds(list::side_count, 1)) return stop_short_list();
    const int side_count = list_[list::side_count];
    cursor_ = list::header_line_start;
    if (holds(cursor_, 1) && list_[cursor_] == list::header_mark) {
      // A QD image has no image header, whatever the list says.
      if (!form_.has_crcs()) {
        append(out_, disk::image_header_magic);
        out_.resize(disk::image_header_size, 0);
        out_[disk::image_header_side_count] = static_cast<std::uint8_t>(side_count);
      }
      cursor_ += list::header_line_length;
    }

    for (int side = 0; side < side_count; ++side) {
      side_letter_ = disk::side_letter(side);
      side_tally_ = 0;
      if (!rebuild_side_header()) return stop();
      if (!rebuild_files()) return stop();
      skip_records_not_rebuilt();
      if (!rebuild_rest()) return stop();
      out_.resize(out_.size() + (form_.size - side_tally_), 0);
      cursor_ += list::next_side_after_cr;
    }

    if (!finish_output()) return stop();
    con_.print("Program files merged successfully.\n");
    pause();
    return exit_status::ok;
  }

 private:
  // The run may end at any pause (Ctrl-C, a closed window): the image so
  // far goes on disk first.
  void pause() {
    output_.write_so_far(out_);
    con_.wait();
  }

  // The merge ends: its reason is on the console, the output keeps what
  // was built of it.
  int stop() {
    if (output_.is_open()) finish_output();
    pause();
    return exit_status::failed;
  }

  int stop_short_list() {
    report_short_list();
    return stop();
  }

  bool report_short_list() {
    con_.print("ERROR! " + std::string(list::file_name) + " ends too early.\n");
    con_.print(" Is the list complete?\n");
    return false;
  }

  // The new image never replaces a file that the merge reads.
  bool output_name_allowed() {
    const file_read replaced = file_replaced_by(fs_, output_name_);
    if (replaced == file_read::none) return true;
    con_.print("ERROR! The new image cannot be named " + output_name_ + ":\n");
    con_.print(std::string(" it would replace ") + what_it_is(replaced) + ".\n");
    return false;
  }

  // The list is read by position: a line end that an editor changed moves
  // everything after it, so such a list is refused before anything is
  // written.
  bool line_ends_kept() {
    const std::int64_t first = list::sides_line.end;
    if (!holds(first, static_cast<int>(list::line_end.size())) ||
        text(first, static_cast<int>(list::line_end.size())) == list::line_end) {
      return true;
    }
    con_.print("ERROR! The lines of " + std::string(list::file_name) + " do not end in CR LF.\n");
    con_.print(" An editor may have changed them; the merger reads the list by position.\n");
    return false;
  }

  bool read_list() {
    const std::string name(list::file_name);
    auto data = fs_.read(name);
    if (!data) {
      report_cannot_open(con_, name);
      return false;
    }
    list_ = std::move(*data);
    return true;
  }

  bool create_output() {
    if (output_name_.size() <= console::max_answer_length && output_.open(fs_, output_name_)) return true;
    report_cannot_create(con_, output_name_);
    return false;
  }

  bool finish_output() {
    if (output_.close(out_)) return true;
    report_cannot_write(con_, output_name_);
    return false;
  }

  bool holds(std::int64_t pos, int width) const {
    return pos >= 0 && pos + width <= static_cast<std::int64_t>(list_.size());
  }

  // width characters of the list; the caller has checked that it holds them.
  std::string_view text(std::int64_t pos, int width) const {
    return as_text(list_, static_cast<std::size_t>(pos), static_cast<std::size_t>(width));
  }

  // A hex field's value; each character that is no hex digit is reported
  // with a pause, and the merge goes on with the value of the others.
  std::int32_t hex_field(std::int64_t pos, int width) {
    const std::string_view field = text(pos, width);
    const hex_value decoded = hexs_to_hex(field);
    for (int i = 0; i < decoded.invalid_characters; ++i) {
      con_.print("ERROR! Invalid hex string " + std::string(field.substr(0, field.find('\0'))) + " read!\n");
      pause();
    }
    return decoded.value;
  }

  // Appends the bytes of the field whose first value stands at pos: each
  // value's digits decoded (a 16-bit value low byte first), or its raw byte.
  void read_field(bytes& out, std::int64_t pos, const list::field& field) {
    for (int i = 0; i < field.values; ++i) {
      const std::int64_t at = pos + i * field.value_width();
      if (field.digits == 0) {
        append(out, text(at, 1));
      } else if (field.digits == 4) {
        append_le16(out, static_cast<std::uint32_t>(hex_field(at, field.digits)));
      } else {
        out.push_back(static_cast<std::uint8_t>(hex_field(at, field.digits)));
      }
    }
  }

  bool begins_file_record(std::int64_t pos) const {
    const int width = static_cast<int>(file_record::key.size());
    return holds(pos, width) && text(pos, width) == file_record::key;
  }

  // The disk info block and the file amount block, from the side record at
  // the cursor; leaves the cursor on the CR of the "[FILES]" line.
  bool rebuild_side_header() {
    const std::int64_t rec = cursor_;
    const auto& fields = side_record::layout.fields;
    bytes block(1, disk::disk_info_block_code);
    block.reserve(disk::first_file_header);
    append(block, disk::nintendo_text);
    // The fields before unknown 5 stand at their places in the record.
    if (!holds(rec, side_record::pos(side_record::unknown_5))) return report_short_list();
    for (std::size_t i = side_record::maker; i < side_record::unknown_5; ++i) {
      read_field(block, rec + side_record::pos(i), fields[i]);
    }

    // Unknown 5's groups, up to the line's CR.
    const list::field& groups = fields[side_record::unknown_5];
    std::int64_t cr = rec + side_record::pos(side_record::unknown_5);
    for (;;) {
      if (!holds(cr, 1)) return report_short_list();
      if (list_[cr] == list::carriage_return) break;
      if (!holds(cr, groups.digits)) return report_short_list();
      block.push_back(static_cast<std::uint8_t>(hex_field(cr, groups.digits)));
      cr += groups.value_width();
    }

    // The rest at their distance from that CR.
    const auto after_cr = [&](std::size_t i) { return cr + side_record::after_unknown_5_cr(side_record::pos(i)); };
    if (!holds(cr, side_record::after_unknown_5_cr(side_record::line_of(side_record::file_count).end))) {
      return report_short_list();
    }
    for (std::size_t i = side_record::release; i < side_record::file_count; ++i) {
      read_field(block, after_cr(i), fields[i]);
    }
    block.push_back(disk::file_amount_block_code);
    pending_files_ = hex_field(after_cr(side_record::file_count), fields[side_record::file_count].digits);
    block.push_back(static_cast<std::uint8_t>(pending_files_));

    if (block.size() + 2 * form_.crc_size > static_cast<std::size_t>(form_.size)) {
      con_.print(std::string("ERROR! The disk information of side ") + side_letter_ + " does not fit on a side.\n");
      return false;
    }
    // The disk info block, then the file amount block: its code and the count.
    const auto file_amount = block.end() - disk::file_amount_block_size;
    append_block({block.begin(), file_amount});
    append_block({file_amount, block.end()});
    cursor_ = cr + side_record::after_unknown_5_cr(side_record::line_of(side_record::file_count).end);
    return true;
  }

  // The side's files: the counted ones, then hidden ones while the look-out
  // finds them. A side that counts more files than it holds has its
  // trailer where a counted file's record would be: its files end there.
  bool rebuild_files() {
    while (pending_files_ > 0) {
      const std::int64_t rec = cursor_ + list::next_record_after_cr;
      if (!holds(rec, static_cast<int>(file_record::key.size()))) return report_short_list();
      if (!begins_file_record(rec)) return true;
      if (!holds(rec, file_record::record_line.end)) return report_short_list();
      // The file header block, its fields in the record's order; the size
      // comes from the dump file.
      bytes header(1, disk::file_header_block_code);
      for (std::size_t i = 0; i < file_record::field_count; ++i) {
        if (i == file_record::size) {
          append_le16(header, 0);
        } else {
          read_field(header, rec + file_record::pos(i), file_record::layout.fields[i]);
        }
      }
      header.push_back(disk::file_data_block_code);
      cursor_ = rec + file_record::record_line.end;

      const std::uint8_t number = header[disk::file_number];
      const std::string name = file_names::dump_file_name(number, side_letter_);
      const auto data = fs_.read(name);
      if (!data) {
        out_.insert(out_.end(), header.begin(), header.end());
        // "!." is the message's fixed ending, odd on purpose.
        con_.print("ERROR! Cannot open file " + name + "!.\n");
        return false;
      }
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

  // Whether `length` more bytes of the file `name` fit on the side.
  bool fits_on_side(const std::string& name, std::int64_t length) {
    if (side_tally_ + length <= form_.size) return true;
    con_.print("ERROR! " + name + " does not fit on side " + side_letter_ +
               text::format(": a side holds %d bytes.\n", form_.size));
    return false;
  }

  // What the side held after its files, where its split saved a rest file:
  // it follows the last file, before the zero fill. A rest file that is
  // there but cannot be read stops the merge rather than leave it out.
  bool rebuild_rest() {
    const std::string name = file_names::rest_file_name(side_letter_);
    if (!fs_.identity(name)) return true;
    const auto data = fs_.read(name);
    if (!data) {
      con_.print("ERROR! Cannot open file " + name + "!.\n");
      return false;
    }
    if (!fits_on_side(name, static_cast<std::int64_t>(data->size()))) return false;
    out_.insert(out_.end(), data->begin(), data->end());
    side_tally_ += static_cast<std::uint32_t>(data->size());
    return true;
  }

  // After the counted files: whether the next record is a hidden file to
  // rebuild. It is when the record is there and the dump file of its own
  // number exists, whatever that number is.
  bool look_out() {
    const std::int64_t rec = cursor_ + list::next_record_after_cr;
    const std::int64_t digits = rec + file_record::pos(file_record::file_number);
    const int width = file_record::layout.fields[file_record::file_number].digits;
    if (!begins_file_record(rec) || !holds(digits, width)) return false;
    const std::string_view number_text = text(digits, width);
    if (!std::all_of(number_text.begin(), number_text.end(), is_hex_digit)) return false;
    const auto number = static_cast<std::uint8_t>(hexs_to_hex(number_text).value);
    return fs_.readable(file_names::dump_file_name(number, side_letter_));
  }

  // Records of the side that were not rebuilt (a hidden file out of turn,
  // a removed dump file, records after a file count of 0), so that the next
  // side is read from its own side record.
  void skip_records_not_rebuilt() {
    while (begins_file_record(cursor_ + list::next_record_after_cr)) cursor_ += file_record::length;
  }

  files::file_system& fs_;
  console::console& con_;
  std::string output_name_;
  files::file_in_progress output_;
  bytes list_;
  bytes out_;
  std::int64_t cursor_ = 0;
  std::uint32_t side_tally_ = 0;
  char side_letter_ = 'a';
  std::int32_t pending_files_ = 0;
  disk::side_form form_ = disk::fds_form;
};

}  // namespace

int run(files::file_system& fs, console::console& con) { return merger(fs, con).run(); }

}  // namespace weave
