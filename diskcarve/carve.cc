#include "diskcarve/carve.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diskcarve/file_in_progress.h"
#include "diskcarve/list_writer.h"
#include "front_door/answers.h"
#include "front_door/files_read.h"
#include "platform/path_rules.h"
#include "shared/crc.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace carve {

namespace {

using text::format;
namespace side_record = list::side_record;
namespace file_record = list::file_record;

// A byte of 0x1F or below shows as "(", its value, ")".
std::string character_echo(const bytes& field, bool blank_after_character) {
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

std::string plain_character_echo(const bytes& field) {
  std::string out;
  for (const std::uint8_t byte : field) {
    out += static_cast<char>(byte);
    out += ' ';
  }
  return out;
}

// How the console shows each field of the side record, in the record's
// order.
enum class echo { value, characters, spaced_characters, plain_characters };
struct field_echo {
  side_record::id field;
  const char* label;  // on a line of its own before the characters
  echo style;
};
constexpr field_echo side_echoes[side_record::field_count] = {
    {side_record::maker, "MAKER:", echo::value},
    {side_record::disk_name, "", echo::characters},  // without a label
    {side_record::version, "VERSION ", echo::value},
    {side_record::side_number, "SIDE ", echo::value},
    {side_record::disk_number, "DISK ", echo::value},
    {side_record::error_9, "ERROR 9 ", echo::value},
    {side_record::error_10, "ERROR 10 ", echo::value},
    {side_record::boot_file, "Boot file ", echo::value},
    {side_record::unknown_5, "Unknown ", echo::spaced_characters},
    {side_record::release, "Release ", echo::characters},
    {side_record::created, "Created ", echo::plain_characters},
    {side_record::unknown_19, "Unknown ", echo::characters},
    {side_record::file_count, "FILE COUNT:", echo::value},
};

constexpr bool echoes_in_record_order() {
  for (std::size_t i = 0; i < side_record::field_count; ++i) {
    if (side_echoes[i].field != i) return false;
  }
  return true;
}
static_assert(echoes_in_record_order(), "the splitter echoes each field as it writes it, in the record's order");

std::string echo_text(const field_echo& how, const bytes& field) {
  if (how.style == echo::value) return how.label + format("%x\n", field.at(0));
  std::string out = *how.label ? std::string(how.label) + "\n" : "";
  if (how.style == echo::plain_characters) return out + plain_character_echo(field) + "\n";
  return out + character_echo(field, how.style == echo::spaced_characters) + "\n";
}

// A field's values as the image holds them from pos: bytes, or 16-bit
// little-endian words where the list gives four digits.
std::vector<std::uint32_t> values_at(const disk::byte_view& image, std::int64_t pos, const list::field& field) {
  std::vector<std::uint32_t> values;
  for (int i = 0; i < field.values; ++i) {
    values.push_back(field.digits == 4 ? image.le16(pos + 2 * i) : image.at(pos + i));
  }
  return values;
}

std::string type_label(std::uint8_t type) {
  if (type == 0) return "RAM ";
  if (type == 1) return "VRAM (TILES) ";
  return "VRAM (NAME TABLE) ";
}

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
      image_name_ = given->shown;
      image_path_ = given->in_folder;
    } else {
      image_name_ = image_path_ = answer_at_prompt();
    }

    if (!read_image()) return stop();
    if (!image_may_be_split()) return stop();
    has_header_ = disk::splitter_sees_image_header(image_.at(0));
    form_ = disk::form_of(image_, has_header_);
    if (!side_count_fits()) return stop();
    if (!holds_a_side()) return stop();
    if (!side_letters_name_files()) return stop();
    if (!create_list()) return stop();
    list_.put_line(0, list::sides_line, list::sides_key);
    list_.put_byte(list::side_count, list::unfinished_side_count);

    if (has_header_) {
      con_.print("HEADER\n");
      list_.put_line(list::header_line_start, list::header_line, list::header_key);
      list_cursor_ = list::header_line_start + list::header_line_length;
    } else {
      // A QD image's list is the list of the same disk as a plain image.
      if (form_.has_crcs()) con_.print("QD\n");
      list_cursor_ = list::sides_line_length;
    }

    for (side_index_ = 0; image_.holds(form_.side_start(side_index_, has_header_)); ++side_index_) {
      side_start_ = form_.side_start(side_index_, has_header_);
      side_letter_ = disk::side_letter(side_index_);
      tally_ = 0;
      if (!begins_with_disk_info_block()) {
        con_.print(format("Side %c does not begin with a disk information block.\n", side_letter_));
      }
      extract_side_header();
      if (!extract_files()) return stop();
      if (!keep_rest()) return stop();
      write_side_trailer();
    }
    const int side_count = side_index_;  // the sides walked

    con_.print(format("Sides %d\n", side_count));
    // The side count goes over the sides line's 0, the last byte
    // written, and the whole list is on disk before the last pause: a run
    // ended there (the window closed) leaves a complete list.
    list_.put_byte(list::side_count, static_cast<std::uint8_t>(side_count));
    list_file_.write_so_far(list_.contents());
    list_file_.write_at(list::side_count, std::span(list_.contents()).subspan(list::side_count, 1));
    if (!finish_list()) return stop();
    pause();
    return exit_status::ok;
  }

 private:
  // The answer as typed when it names a file, so that a name with a quote
  // or a backslash in it opens; else the name a shell reads in it, when
  // that names one.
  std::string answer_at_prompt() {
    std::string answer = con_.read_answer().value_or("");
    if (fs_.identity(answer)) return answer;
    const auto word = console::answer_as_shell_word(answer);
    return word && fs_.identity(*word) ? *word : answer;
  }

  // The run may end at any pause (Ctrl-C, a closed window): the list so far
  // goes on disk first.
  void pause() {
    list_file_.write_so_far(list_.contents());
    con_.wait();
  }

  // The split ends: its reason is on the console, the list keeps what was
  // written of it.
  int stop() {
    if (list_file_.is_open()) finish_list();
    pause();
    return exit_status::failed;
  }

  bool read_image() {
    const std::string& name = image_name_;
    if (!console::answer_fits(image_path_)) {
      con_.print("Error opening file." + name + "\n");
      con_.print(format(" The name is longer than %zu characters.\n", console::max_answer_length));
      return false;
    }
    // Never more than the largest image: a larger file reads as one byte
    // more, which side_count_fits() refuses.
    files::file_identity opened;
    std::optional<bytes> data = fs_.read(image_path_, disk::largest_image, &opened);
    if (!data) {
      // The name follows the dot with no blank: the text is fixed so, on
      // purpose (scripts match it).
      con_.print("Error opening file." + name + "\n");
      con_.print(" Correct spelling?\n");
      return false;
    }
    image_data_ = std::move(*data);
    image_ = disk::byte_view(image_data_);
    image_identity_ = opened;
    return true;
  }

  // The split never writes over the image it reads: an image that is the
  // list, or a file of a dump or rest file's name, however it is reached.
  // Every file of the folder that the split may write is looked at before
  // the first is written, so that a refused split changes nothing.
  bool image_may_be_split() {
    runs::file_read replaced = runs::file_replaced_by(fs_, image_path_);
    if (replaced != runs::file_read::file_list && replaced != runs::file_read::dump_file) {
      replaced = runs::folder_file_of(fs_, *image_identity_);
    }
    if (replaced != runs::file_read::file_list && replaced != runs::file_read::dump_file) return true;
    return report_image_replaced(replaced);
  }

  bool report_image_replaced(runs::file_read replaced) {
    con_.print("ERROR! " + image_name_ + " cannot be split in this folder:\n");
    con_.print(std::string(" the split would replace it with ") + runs::what_it_is(replaced) + ".\n");
    return false;
  }

  // The file that an open found, whatever happened to its name since it
  // was looked at: it is left as it was when it is the image.
  std::unique_ptr<files::output_file> opened_apart_from_image(std::unique_ptr<files::output_file> file,
                                                              runs::file_read what) {
    if (!file || !image_identity_ || file->identity() != image_identity_) return file;
    file->abandon();
    report_image_replaced(what);
    return nullptr;
  }

  // Sides are every side start that the image holds a byte at.
  std::int64_t side_count() const {
    const std::int64_t first = form_.side_start(0, has_header_);
    return image_.size() <= first ? 0 : (image_.size() - first + form_.size - 1) / form_.size;
  }

  bool side_count_fits() {
    if (side_count() <= disk::max_sides) return true;
    con_.print("Image " + image_name_ + format(" has more than %d sides.\n", disk::max_sides));
    con_.print(format(" A file list holds %d sides at most.\n", disk::max_sides));
    return false;
  }

  // A file that holds no side (empty, or no longer than its header) is no
  // disk image: a list of it would hold nothing.
  bool holds_a_side() {
    if (side_count() > 0) return true;
    con_.print("ERROR! " + image_name_ + " holds no disk side.\n");
    return false;
  }

  // A block that runs past the image's end reads as 0xFF there: the user
  // is told how much of it the image does not hold.
  void report_cut_block(std::int64_t block_end) {
    if (block_end <= image_.size()) return;
    con_.print(format("The image ends at %llx, inside this block: %lld of its bytes read as ff.\n",
                      static_cast<unsigned long long>(image_.size()),
                      static_cast<long long>(block_end - image_.size())));
  }

  bool create_list() {
    auto file = fs_.create(std::string(list::file_name));
    const bool opened = file != nullptr;
    if (list_file_.open(opened_apart_from_image(std::move(file), runs::file_read::file_list))) return true;
    if (opened) return false;
    con_.print("Error opening FILELIST.TXT.\n");
    con_.print(" Is filelist.txt read-only?\n");
    return false;
  }

  bool finish_list() {
    if (list_file_.close(list_.contents())) return true;
    con_.print("Error writing FILELIST.TXT.\n");
    con_.print(" Not enough disk space?\n");
    return false;
  }

  std::uint8_t side_byte(int offset) const { return image_.at(side_start_ + offset); }

  // Its code, then "*NINTENDO-HVC*"; homebrew with another text still splits.
  bool begins_with_disk_info_block() const {
    const bytes start = image_.run(side_start_, 1 + static_cast<std::int64_t>(disk::nintendo_text.size()));
    return start[0] == disk::disk_info_block_code && as_text(start, 1, disk::nintendo_text.size()) == disk::nintendo_text;
  }

  void extract_side_header() {
    const std::int64_t rec = list_cursor_;
    for (std::size_t i = 0; i < side_record::field_count; ++i) {
      const list::field& field = side_record::layout.fields[i];
      // The file count stands in the file amount block, after the disk
      // info block's CRC in a QD side.
      const int offset = i == side_record::file_count ? form_.file_count() : field.disk_offset;
      const auto values = values_at(image_, side_start_ + offset, field);
      con_.print(echo_text(side_echoes[i], bytes(values.begin(), values.end())));
      list_.put_line(rec, side_record::line_of(i), field_text(field, values));
      if (i == side_record::unknown_19) check_crc(side_start_, disk::disk_info_block_size);
      if (i == side_record::file_count) check_crc(side_start_ + form_.file_amount_block(), disk::file_amount_block_size);
    }
    pending_files_ = counted_files_ = side_byte(form_.file_count());
    numbers_seen_.reset();

    report_cut_block(side_start_ + form_.first_file_header());
    con_.print("Starting files.");
    pause();

    tally_ += disk::side_header_tally;
    list_cursor_ = rec + side_record::length;
    image_cursor_ = side_start_ + form_.first_file_header();
  }

  // False when a dump file could not be written; the message is printed.
  bool extract_files() {
    while (pending_files_ > 0) {
      const std::int64_t header = image_cursor_;
      // Real disks may count more files than they hold: where a counted
      // file's header block code is missing, the side's files end.
      if (image_.at(header) != disk::file_header_block_code) {
        report_missing_files(header);
        return true;
      }
      const std::uint8_t number = image_.at(header + disk::file_number);
      const std::uint8_t id = image_.at(header + disk::file_id);
      const bytes name = image_.run(header + disk::file_name, disk::file_name_length);
      const std::uint16_t ram = image_.le16(header + disk::ram_address);
      const std::uint16_t size = image_.le16(header + disk::file_size);
      const std::uint8_t type = image_.at(header + disk::file_type);
      const std::string dump_name = file_names::dump_file_name(number, side_letter_);

      con_.print(format(".FDS FILE %5llx -- ", static_cast<unsigned long long>(header + disk::file_number)));
      con_.print(format("FILE %x ID #%2x ", number, id) + std::string(as_text(name)));
      con_.print(format(" RAM %4x  SIZE %4x ", ram, size) + type_label(type) + dump_name + "\n");
      report_cut_block(header + form_.file_bytes(size));
      check_crc(header, disk::file_header_block_size);
      check_crc(header + form_.file_data_block(), 1 + std::int64_t{size});
      std::string record;
      for (const list::field& field : file_record::layout.fields) {
        record += field_text(field, values_at(image_, header + field.disk_offset, field));
        if (&field != &file_record::layout.fields.back()) record += field.end;
      }
      list_.put_line(list_cursor_, file_record::record_line, record);
      list_cursor_ += file_record::length;

      if (!number_is_new(number, dump_name)) return false;
      if (!write_dump_file(dump_name, image_.run(header + form_.file_data(), size))) return false;

      tally_ += static_cast<int>(disk::fds_form.file_bytes(size));  // in either form, as the plain form lays it out
      image_cursor_ = header + form_.file_bytes(size);
      if (--pending_files_ == 0) hidden_file_test();
    }
    return true;
  }

  void report_missing_files(std::int64_t header) {
    con_.print(format("%llx:%x\n", static_cast<unsigned long long>(header), image_.at(header)));
    con_.print(format("The side holds %d of its %d counted files.\n", counted_files_ - pending_files_, counted_files_));
    pause();
  }

  // Two files of a side with one number would share one dump file, the
  // later one's data replacing the earlier one's.
  bool number_is_new(std::uint8_t number, const std::string& dump_name) {
    if (!numbers_seen_.test(number)) {
      numbers_seen_.set(number);
      return true;
    }
    con_.print(format("ERROR! Side %c holds two files numbered %02X.\n", side_letter_, number));
    con_.print(" Both would be saved to " + dump_name + ".\n");
    return false;
  }

  // Every side that holds a file or a rest (any byte but 0 after its
  // side header) writes dump files named by its letter; a letter that
  // cannot name them is refused before anything is written, rather than
  // after the earlier sides' files.
  bool side_letters_name_files() {
    for (int side = 0; side < side_count(); ++side) {
      const char letter = disk::side_letter(side);
      if (file_names::side_letter_names_files(letter)) continue;
      const std::int64_t start = form_.side_start(side, has_header_);
      const std::int64_t files_from = start + form_.first_file_header();
      if (disk::end_of_data(image_, files_from, start + form_.size) == files_from) continue;
      con_.print(format("ERROR! The dump files of side %d cannot be named%s (side letter %02x).\n", side + 1,
                        file_names::side_letter_refused_where, static_cast<std::uint8_t>(letter)));
      return false;
    }
    return true;
  }

  bool write_dump_file(const std::string& name, const bytes& data) {
    auto dump = file_names::is_plain_file_name(name) ? fs_.create(name) : nullptr;
    if (dump && !(dump = opened_apart_from_image(std::move(dump), runs::file_read::dump_file))) return false;
    if (!dump) {
      con_.print("Cannot save to file " + name + "\n");
      con_.print(" Read-only set? Not enough disk space?\n");
      return false;
    }
    if (!files::finish(*dump, data)) {
      con_.print("Error closing " + name + " file.\n");
      con_.print(" Not enough disk space?\n");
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
    pause();
  }

  // A QD side stores each block's CRC after it: one that differs from the
  // block's (0000, as some releases store on the disk info block, among
  // them) is told, and the split goes on.
  void check_crc(std::int64_t block, std::int64_t length) {
    if (!form_.has_crcs()) return;
    const std::uint16_t stored = image_.le16(block + length);
    const std::uint16_t computed = crc::block_crc(image_.run(block, length));
    if (stored == computed) return;
    con_.print(format("CRC of the block at %llx: %04x stored, %04x computed.\n", static_cast<unsigned long long>(block),
                      stored, computed));
  }

  // What the side holds after its files, up to its last non-zero byte
  // within the image: data that copy-protected disks keep there, saved to
  // the side's rest file. A side without one leaves no rest file of its
  // letter from an earlier split.
  bool keep_rest() {
    const std::int64_t from = image_cursor_;
    const std::int64_t end = disk::end_of_data(image_, from, side_start_ + form_.size);
    const std::string name = file_names::rest_file_name(side_letter_);
    if (end == from) return remove_stale_rest(name);
    con_.print(format("The side holds %lld more bytes after its files, from %llx: saved to ",
                      static_cast<long long>(end - from), static_cast<unsigned long long>(from)) +
               name + ".\n");
    return write_dump_file(name, image_.run(from, end - from));
  }

  bool remove_stale_rest(const std::string& name) {
    if (!fs_.identity(name) || fs_.remove(name)) return true;
    con_.print("ERROR! Cannot remove " + name + ", the rest of an earlier split.\n");
    return false;
  }

  void write_side_trailer() {
    con_.print(format("Total Disk space used:%x(%d)\n", tally_, tally_));
    list_.put_line(list_cursor_, list::side_trailer::tally_line,
                   format("%.*s %02x (%05i)", static_cast<int>(list::side_trailer::key.size()),
                          list::side_trailer::key.data(), tally_, tally_));
    con_.print("End of disk side.\n");
    pause();
    list_.put_line(list_cursor_, list::side_trailer::empty_line, "");
    list_cursor_ += list::side_trailer::length;
  }

  files::file_system& fs_;
  console::console& con_;
  std::string image_name_;  // as typed or given, as the messages show it
  std::string image_path_;  // as the split reaches it from its folder
  std::optional<files::file_identity> image_identity_;
  bytes image_data_;
  disk::byte_view image_{{}};
  bool has_header_ = false;
  disk::side_form form_ = disk::fds_form;
  file_in_progress list_file_;
  list_writer list_;
  std::int64_t list_cursor_ = 0;
  std::int64_t image_cursor_ = 0;
  std::int64_t side_start_ = 0;
  int side_index_ = 0;
  char side_letter_ = 'a';
  int pending_files_ = 0;
  int counted_files_ = 0;
  std::bitset<256> numbers_seen_;  // file numbers of the side so far
  int tally_ = 0;
};

}  // namespace

int run(files::file_system& fs, console::console& con, const program::settings& settings) {
  return splitter(fs, con).run(settings);
}

}  // namespace carve
