#include "diskweave/weave.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "diskweave/exceptions.h"
#include "diskweave/hex_text.h"
#include "diskweave/messages.h"
#include "shared/disk_layout.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace weave {

namespace {

namespace side_record = list::side_record;
namespace file_record = list::file_record;
using disk::bytes;

void append(bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void append_le16(bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

class merger {
 public:
  merger(files::file_system& fs, console::console& con) : fs_(fs), con_(con) {
    con_.before_each_wait([this] { write_output_so_far(); });
  }

  int run() {
    if (!carry_out_exceptions(fs_, con_)) return fail();
    con_.print("Diskweave, version 2\n");
    con_.print("Puts an FDS disk image back together from filelist.txt and the dump files.\n");
    con_.print("FDS File to write to:\n");
    output_name_ = con_.read_word().value_or("quorl.tmp");
    if (refuses_output_name()) return fail();

    const std::string list_name(list::file_name);
    auto data = fs_.read(list_name);
    if (!data) {
      report_cannot_open(con_, list_name);
      return fail();
    }
    list_ = std::move(*data);

    if (output_name_.size() <= console::max_answer_length) output_file_ = fs_.create(output_name_);
    if (!output_file_) {
      report_cannot_create(con_, output_name_);
      return fail();
    }

    if (!holds(list::side_count, 1)) return fail_short_list();
    const int side_count = list_[list::side_count];
    cursor_ = list::header_line_start;
    if (holds(cursor_, 1) && list_[cursor_] == list::header_mark) {
      append(out_, disk::image_header_magic);
      out_.push_back(static_cast<std::uint8_t>(side_count));
      out_.resize(disk::image_header_size, 0);
      cursor_ += list::header_line_length;
    }

    for (int side = 0; side < side_count; ++side) {
      side_letter_ = disk::side_letter(side);
      side_tally_ = 0;
      if (!rebuild_side_header()) return fail_in_run();
      if (!rebuild_files()) return fail_in_run();
      skip_records_not_rebuilt();
      while (side_tally_ < disk::side_size) {
        out_.push_back(0);
        ++side_tally_;
      }
      cursor_ += list::next_side_after_cr;
    }

    if (!finish_output()) return fail();
    con_.print("Program files merged successfully.\n");
    con_.pause();
    return exit_status::ok;
  }

 private:
  // The new image never replaces a list that the merger reads.
  bool refuses_output_name() {
    const char* replaced = files::same_name(output_name_, list::file_name) ? "the file list"
                           : files::same_name(output_name_, exceptions_file_name) ? "the exceptions list"
                                                                                   : nullptr;
    if (!replaced) return false;
    con_.print("ERROR! The new image cannot be named " + output_name_ + ":\n");
    con_.print(std::string(" it would replace ") + replaced + ".\n");
    return true;
  }

  int fail() {
    con_.pause();
    return exit_status::failed;
  }

  // A stop after the output was created: it keeps what was written so far.
  int fail_in_run() {
    finish_output();
    return fail();
  }

  int fail_short_list() {
    report_short_list();
    return fail_in_run();
  }

  void report_short_list() {
    con_.print("ERROR! " + std::string(list::file_name) + " ends too early.\n");
    con_.print(" Is the list complete?\n");
  }

  // The output on disk holds what the run has built of it so far.
  void write_output_so_far() {
    if (!output_file_) return;
    if (output_written_ == out_.size() && output_written_ > 0) return;
    output_ok_ = output_file_->write(std::span(out_).subspan(output_written_)) && output_ok_;
    output_written_ = out_.size();
  }

  bool finish_output() {
    write_output_so_far();
    output_ok_ = output_file_->close() && output_ok_;
    output_file_.reset();
    if (output_ok_) return true;
    report_cannot_write(con_, output_name_);
    return false;
  }

  bool holds(std::int64_t pos, int width) const {
    return pos >= 0 && pos + width <= static_cast<std::int64_t>(list_.size());
  }

  // width characters of the list; a field past its end marks the list short.
  std::string_view field(std::int64_t pos, int width) {
    if (!holds(pos, width)) {
      short_list_ = true;
      return {};
    }
    return std::string_view(reinterpret_cast<const char*>(list_.data()) + pos, static_cast<std::size_t>(width));
  }

  std::int32_t hex_field(std::int64_t pos, int width) { return hexs_to_hex(field(pos, width), con_); }
  std::uint8_t hex_byte(std::int64_t pos, int width) { return static_cast<std::uint8_t>(hex_field(pos, width)); }

  bool begins_file_record(std::int64_t pos) {
    return holds(pos, static_cast<int>(file_record::key.size())) &&
           field(pos, static_cast<int>(file_record::key.size())) == file_record::key;
  }

  // The disk info block and the file amount block, from the side record at
  // the cursor; leaves the cursor on the CR of the "[FILES]" line.
  bool rebuild_side_header() {
    const std::int64_t rec = cursor_;
    bytes block(1, disk::disk_info_block_code);
    block.reserve(disk::first_file_header);
    append(block, disk::nintendo_text);
    block.push_back(hex_byte(rec + side_record::maker, 2));
    append(block, field(rec + side_record::disk_name, disk::disk_name_length));
    const struct {
      int pos;
      int width;
    } values[] = {{side_record::version, 2},  {side_record::side_number, 1}, {side_record::disk_number, 1},
                  {side_record::error_9, 2},  {side_record::error_10, 2},    {side_record::boot_file, 2}};
    for (const auto& value : values) block.push_back(hex_byte(rec + value.pos, value.width));
    if (short_list_) return fail_short_list_step();

    // Groups of two digits and a separator, up to the line's CR.
    std::int64_t cr = rec + side_record::unknown_5;
    for (;;) {
      if (!holds(cr, 1)) return fail_short_list_step();
      if (list_[cr] == list::carriage_return) break;
      block.push_back(hex_byte(cr, 2));
      if (short_list_) return fail_short_list_step();
      cr += side_record::unknown_5_group;
    }
    const auto pairs = [&](int after_cr, int count) {
      for (int i = 0; i < count; ++i) block.push_back(hex_byte(cr + after_cr + 2 * i, 2));
    };
    pairs(side_record::release_after_cr, disk::release_length);
    pairs(side_record::created_after_cr, disk::created_length);
    pairs(side_record::unknown_19_after_cr, disk::unknown_19_length);
    block.push_back(disk::file_amount_block_code);
    pending_files_ = hex_field(cr + side_record::file_count_after_cr, 2);
    block.push_back(static_cast<std::uint8_t>(pending_files_));
    if (short_list_) return fail_short_list_step();

    if (block.size() > static_cast<std::size_t>(disk::side_size)) {
      con_.print(std::string("ERROR! The disk information of side ") + side_letter_ + " does not fit on a side.\n");
      return false;
    }
    out_.insert(out_.end(), block.begin(), block.end());
    side_tally_ += static_cast<std::uint32_t>(block.size());
    cursor_ = cr + side_record::files_cr_after_cr;
    return true;
  }

  bool fail_short_list_step() {
    report_short_list();
    return false;
  }

  // The side's files: the counted ones, then hidden ones while the dump file
  // of the next file number exists and the list holds a record for it.
  bool rebuild_files() {
    while (pending_files_ > 0) {
      const std::int64_t rec = cursor_ + list::next_record_after_cr;
      bytes header;
      header.push_back(disk::file_header_block_code);
      const std::uint8_t number = hex_byte(rec + file_record::file_number, 2);
      header.push_back(number);
      header.push_back(hex_byte(rec + file_record::file_id, 2));
      append(header, field(rec + file_record::file_name, disk::file_name_length));
      append_le16(header, static_cast<std::uint32_t>(hex_field(rec + file_record::ram_address, 4)));
      const std::size_t size_pos = header.size();
      append_le16(header, 0);
      header.push_back(hex_byte(rec + file_record::type, 1));
      header.push_back(disk::file_data_block_code);
      if (short_list_) return fail_short_list_step();
      cursor_ = rec + file_record::record_line.end;

      const std::string name = disk::dump_file_name(number, side_letter_);
      const auto data = fs_.read(name);
      if (!data) {
        out_.insert(out_.end(), header.begin(), header.end());
        con_.print("ERROR! Cannot open file " + name + "!.\n");
        return false;
      }
      if (data->size() > static_cast<std::size_t>(disk::max_file_size)) {
        con_.print("ERROR! " + name +
                   text::format(" is longer than %d bytes, the most a disk file can hold.\n", disk::max_file_size));
        return false;
      }
      if (side_tally_ + disk::file_overhead + data->size() > static_cast<std::size_t>(disk::side_size)) {
        con_.print("ERROR! " + name + " does not fit on side " + side_letter_ +
                   text::format(": a side holds %d bytes.\n", disk::side_size));
        return false;
      }
      header[size_pos] = static_cast<std::uint8_t>(data->size() & 0xFF);
      header[size_pos + 1] = static_cast<std::uint8_t>(data->size() >> 8);
      out_.insert(out_.end(), header.begin(), header.end());
      out_.insert(out_.end(), data->begin(), data->end());
      side_tally_ += static_cast<std::uint32_t>(disk::file_overhead + data->size());

      if (--pending_files_ == 0) {
        const auto next = static_cast<std::uint8_t>(number + 1);
        if (fs_.readable(disk::dump_file_name(next, side_letter_)) &&
            begins_file_record(cursor_ + list::next_record_after_cr)) {
          pending_files_ = 1;
        }
      }
    }
    return true;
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
  std::unique_ptr<files::output_file> output_file_;
  bytes list_;
  bytes out_;
  std::size_t output_written_ = 0;
  bool output_ok_ = true;
  std::int64_t cursor_ = 0;
  bool short_list_ = false;
  std::uint32_t side_tally_ = 0;
  char side_letter_ = 'a';
  std::int32_t pending_files_ = 0;
};

}  // namespace

int run(files::file_system& fs, console::console& con) { return merger(fs, con).run(); }

}  // namespace weave
