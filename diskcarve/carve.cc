#include "diskcarve/carve.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "diskcarve/list_writer.h"
#include "shared/disk_layout.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace carve {

namespace {

using text::format;
namespace side_record = list::side_record;
namespace file_record = list::file_record;

// A byte of 0x1F or below shows as "(", its value, ")".
std::string character_echo(const disk::bytes& field, bool blank_after_character) {
  std::string out;
  for (const std::uint8_t byte : field) {
    if (byte > 0x1F) {
      out += static_cast<char>(byte);
      if (blank_after_character) out += ' ';
    } else {
      out += format("(%x)", byte);
    }
  }
  return out;
}

std::string plain_character_echo(const disk::bytes& field) {
  std::string out;
  for (const std::uint8_t byte : field) {
    out += static_cast<char>(byte);
    out += ' ';
  }
  return out;
}

std::string as_text(const disk::bytes& field) { return std::string(field.begin(), field.end()); }

std::string hex_pairs(const disk::bytes& field, const char* pattern) {
  std::string out;
  for (const std::uint8_t byte : field) out += format(pattern, byte);
  return out;
}

std::string type_label(std::uint8_t type) {
  if (type == 0) return "RAM ";
  if (type == 1) return "VRAM (TILES) ";
  return "VRAM (NAME TABLE) ";
}

class splitter {
 public:
  splitter(files::file_system& fs, console::console& con) : fs_(fs), con_(con) {
    con_.before_each_wait([this] { write_list_so_far(); });
  }

  int run() {
    con_.print("Diskcarve, version 2.\n");
    con_.print("Takes an FDS disk image apart into filelist.txt and one dump file per disk file.\n");
    con_.print("FDS image filename\n");
    con_.print(" (best if filenames don't have spaces)\n");
    const std::string name = con_.read_word().value_or("");

    std::optional<disk::bytes> data;
    if (name.size() <= console::max_answer_length) data = fs_.read(name);
    if (!data) {
      con_.print("Error opening file." + name + "\n");
      con_.print(" Correct spelling?\n");
      return fail();
    }
    image_ = disk::byte_view(*data);
    has_header_ = disk::splitter_sees_image_header(image_.at(0));
    if (side_total() > disk::max_sides) {
      con_.print("Image " + name + format(" has more than %d sides.\n", disk::max_sides));
      con_.print(format(" A file list holds %d sides at most.\n", disk::max_sides));
      return fail();
    }

    list_file_ = fs_.create(std::string(list::file_name));
    if (!list_file_) {
      con_.print("Error opening FILELIST.TXT.\n");
      con_.print(" Is filelist.txt read-only?\n");
      return fail();
    }
    list_.put_line(0, list::sides_line, list::sides_key);

    if (has_header_) {
      con_.print("HEADER\n");
      list_.put_line(list::header_line_start, list::header_line, list::header_key);
      list_cursor_ = list::header_line_start + list::header_line_length;
    } else {
      list_cursor_ = list::sides_line_length;
    }

    int side_count = 0;
    for (int side = 0; image_.holds(disk::side_start(side, has_header_)); ++side) {
      side_start_ = disk::side_start(side, has_header_);
      side_letter_ = disk::side_letter(side);
      tally_ = 0;
      extract_side_header();
      if (!extract_files()) return fail_in_run();
      write_side_trailer();
      ++side_count;
    }

    con_.print(format("Sides %d\n", side_count));
    con_.pause();
    write_side_count(static_cast<std::uint8_t>(side_count));
    if (!finish_list()) {
      con_.pause();
      return exit_status::failed;
    }
    return exit_status::ok;
  }

 private:
  // Sides are every side start that the image holds a byte at.
  std::int64_t side_total() const {
    const std::int64_t first = disk::side_start(0, has_header_);
    if (image_.size() <= first) return 0;
    return (image_.size() - first + disk::side_size - 1) / disk::side_size;
  }

  int fail() {
    con_.pause();
    return exit_status::failed;
  }

  // A stop after the list was created: the list keeps what was written.
  int fail_in_run() {
    finish_list();
    return fail();
  }

  // The list on disk holds what the run has written of it so far.
  void write_list_so_far() {
    if (!list_file_) return;
    const std::span<const std::uint8_t> all = list_.bytes();
    if (list_written_ == all.size() && list_written_ > 0) return;
    list_ok_ = list_file_->write(all.subspan(list_written_)) && list_ok_;
    list_written_ = all.size();
  }

  // The side count goes over the blank of the sides line, last of all.
  void write_side_count(std::uint8_t count) {
    write_list_so_far();
    list_.put_byte(list::side_count, count);
    list_ok_ = list_file_->write_at(list::side_count, std::span(list_.bytes()).subspan(list::side_count, 1)) &&
               list_ok_;
  }

  bool finish_list() {
    write_list_so_far();
    list_ok_ = list_file_->close() && list_ok_;
    list_file_.reset();
    if (list_ok_) return true;
    con_.print("Error writing FILELIST.TXT.\n");
    con_.print(" Not enough disk space?\n");
    return false;
  }

  std::uint8_t side_byte(int offset) const { return image_.at(side_start_ + offset); }
  disk::bytes side_run(int offset, int length) const { return image_.run(side_start_ + offset, length); }

  void value_echo(const char* label, std::uint8_t value) { con_.print(label + format("%x\n", value)); }

  void extract_side_header() {
    const std::int64_t rec = list_cursor_;

    const std::uint8_t maker = side_byte(disk::maker);
    value_echo("MAKER:", maker);
    list_.put_line(rec, side_record::maker_line, std::string(side_record::maker_key) + format("%02x", maker));

    const disk::bytes disk_name = side_run(disk::disk_name, disk::disk_name_length);
    con_.print(character_echo(disk_name, false) + "\n");
    list_.put_line(rec, side_record::disk_name_line, as_text(disk_name));

    // Version, error 9 and error 10 carry a raw copy of their byte too.
    const auto value_line = [&](const char* label, std::string_view key, list::line line, int offset,
                                const char* pattern, bool raw_copy) {
      const std::uint8_t value = side_byte(offset);
      value_echo(label, value);
      std::string text = std::string(key) + format(pattern, value);
      if (raw_copy) text += static_cast<char>(value);
      list_.put_line(rec, line, text);
    };
    value_line("VERSION ", side_record::version_key, side_record::version_line, disk::version, "%02x", true);
    value_line("SIDE ", side_record::side_key, side_record::side_line, disk::side_number, "%1x", false);
    value_line("DISK ", side_record::disk_key, side_record::disk_line, disk::disk_number, "%1x", false);
    value_line("ERROR 9 ", side_record::error_9_key, side_record::error_9_line, disk::error_9, "%02x", true);
    value_line("ERROR 10 ", side_record::error_10_key, side_record::error_10_line, disk::error_10, "%02x",
               true);
    value_line("Boot file ", side_record::boot_key, side_record::boot_line, disk::boot_file, "%02x", false);

    const auto bytes_line = [&](const char* label, std::string_view key, list::line line, int offset,
                                int length, const char* pattern, auto echo) {
      const disk::bytes field = side_run(offset, length);
      con_.print(std::string(label) + "\n" + echo(field) + "\n");
      list_.put_line(rec, line, std::string(key) + hex_pairs(field, pattern));
    };
    const auto echo = [](const disk::bytes& field) { return character_echo(field, false); };
    const auto spaced_echo = [](const disk::bytes& field) { return character_echo(field, true); };
    bytes_line("Unknown ", side_record::unknown_key, side_record::unknown_5_line, disk::unknown_5,
               disk::unknown_5_length, "%02x ", spaced_echo);
    bytes_line("Release ", side_record::release_key, side_record::release_line, disk::release,
               disk::release_length, "%02x", echo);
    bytes_line("Created ", side_record::created_key, side_record::created_line, disk::created,
               disk::created_length, "%02x", plain_character_echo);
    bytes_line("Unknown ", side_record::unknown_key, side_record::unknown_19_line, disk::unknown_19,
               disk::unknown_19_length, "%02x", echo);

    pending_files_ = side_byte(disk::file_count);
    value_echo("FILE COUNT:", static_cast<std::uint8_t>(pending_files_));
    list_.put_line(rec, side_record::files_line,
                   std::string(side_record::files_key) + format("%02x", pending_files_));

    con_.print("Starting files.");
    con_.pause();

    tally_ += disk::side_header_tally;
    list_cursor_ = rec + side_record::length;
    image_cursor_ = side_start_ + disk::first_file_header;
  }

  // False when a dump file could not be written; the message is printed.
  bool extract_files() {
    while (pending_files_ > 0) {
      const std::int64_t header = image_cursor_;
      const std::uint8_t number = image_.at(header + disk::file_number);
      const std::uint8_t id = image_.at(header + disk::file_id);
      const disk::bytes name = image_.run(header + disk::file_name, disk::file_name_length);
      const std::uint16_t ram = image_.le16(header + disk::ram_address);
      const std::uint16_t size = image_.le16(header + disk::file_size);
      const std::uint8_t type = image_.at(header + disk::file_type);
      const std::string dump_name = disk::dump_file_name(number, side_letter_);

      con_.print(format(".FDS FILE %5llx -- ", static_cast<unsigned long long>(header + disk::file_number)));
      con_.print(format("FILE %x ID #%2x ", number, id) + as_text(name));
      con_.print(format(" RAM %4x  SIZE %4x ", ram, size) + type_label(type) + dump_name + "\n");
      list_.put_line(list_cursor_, file_record::record_line,
                     format("%s%02x [ID]%02x ", std::string(file_record::key).c_str(), number, id) +
                         as_text(name) + format(" [RAM]%04x [SIZE]%04x [TYPE]%01x", ram, size, type));
      list_cursor_ += file_record::length;

      if (!write_dump_file(dump_name, image_.run(header + disk::file_data, size))) return false;

      tally_ += disk::file_overhead + size;
      image_cursor_ = header + disk::file_overhead + size;
      if (--pending_files_ == 0) hidden_file_test();
    }
    return true;
  }

  bool write_dump_file(const std::string& name, const disk::bytes& data) {
    auto dump = disk::is_plain_file_name(name) ? fs_.create(name) : nullptr;
    if (!dump) {
      con_.print("Cannot save to file " + name + "\n");
      con_.print(" Read-only set? Not enough disk space?\n");
      return false;
    }
    if (!files::finish(*dump, data)) {
      con_.print("Error closing " + name + " file.\n");
      return false;
    }
    return true;
  }

  // The byte after the last file's data: the code 3 there starts a hidden file.
  void hidden_file_test() {
    const std::uint8_t next = image_.at(image_cursor_);
    con_.print(format("%llx:%x\n", static_cast<unsigned long long>(image_cursor_), next));
    if (next == disk::file_header_block_code) {
      con_.print("Hidden File.\n");
      pending_files_ = 1;
    }
    con_.pause();
  }

  void write_side_trailer() {
    con_.print(format("Total Disk space used:%x(%d)\n", tally_, tally_));
    list_.put_line(list_cursor_, list::side_trailer::tally_line,
                   format(list::side_trailer::tally_format, tally_, tally_));
    con_.print("End of disk side.\n");
    con_.pause();
    list_.put_line(list_cursor_, list::side_trailer::empty_line, "");
    list_cursor_ += list::side_trailer::length;
  }

  files::file_system& fs_;
  console::console& con_;
  disk::byte_view image_{{}};
  bool has_header_ = false;
  std::unique_ptr<files::output_file> list_file_;
  list_writer list_;
  std::size_t list_written_ = 0;
  bool list_ok_ = true;
  std::int64_t list_cursor_ = 0;
  std::int64_t image_cursor_ = 0;
  std::int64_t side_start_ = 0;
  char side_letter_ = 'a';
  int pending_files_ = 0;
  int tally_ = 0;
};

}  // namespace

int run(files::file_system& fs, console::console& con) { return splitter(fs, con).run(); }

}  // namespace carve
