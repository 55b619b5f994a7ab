#include "diskcarve/carve.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diskcarve/check_run.h"
#include "diskcarve/file_in_progress.h"
#include "diskcarve/list_writer.h"
#include "front_door/answers.h"
#include "front_door/files_read.h"
#include "platform/path_rules.h"
#include "shared/disk_layout.h"
#include "shared/disk_model.h"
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

// A field's values as a block holds them from its offset: bytes, or
// 16-bit little-endian words where the list gives four digits.
std::vector<std::uint32_t> values_at(std::span<const std::uint8_t> block, const list::field& field) {
  std::vector<std::uint32_t> values;
  for (int i = 0; i < field.values; ++i) {
    const auto at = static_cast<std::size_t>(field.disk_offset + (field.digits == 4 ? 2 * i : i));
    values.push_back(field.digits == 4 ? static_cast<std::uint32_t>(block[at] | block[at + 1] << 8) : block[at]);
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
    has_header_ = disk::splitter_sees_image_header(disk::byte_view(image_data_).at(0));
    // An image of more sides than a list holds is refused before its sides
    // are read.
    if (!side_count_fits()) return stop();
    model_ = disk::decode(image_data_, has_header_);
    form_ = disk::side_form_of(model_.form);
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

    for (std::size_t index = 0; index < model_.sides.size(); ++index) {
      const disk::side& side = model_.sides[index];
      side_letter_ = disk::side_letter(static_cast<int>(index));
      tally_ = 0;
      if (!side.begins_with_disk_info) {
        con_.print(format("Side %c does not begin with a disk information block.\n", side_letter_));
      }
      extract_side_header(side);
      if (!extract_files(side)) return stop();
      if (!keep_rest(side)) return stop();
      write_side_trailer();
    }
    const auto side_count = static_cast<int>(model_.sides.size());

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
  // or a backslash in it opens; else the first other reading of it that
  // names one (a shell word, ~/ as the home folder). Where none does, the
  // answer as typed, and the message tells the reading tried.
  std::string answer_at_prompt() {
    std::string answer = con_.read_answer().value_or("");
    for (const std::string& reading : console::readings_of(answer)) {
      if (fs_.identity(reading)) return reading;
    }
    read_as_ = console::read_as(answer);
    return answer;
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
    if (const auto too_long = console::too_long_line(image_path_)) {
      con_.print("Error opening file." + name + "\n");
      con_.print(*too_long);
      return false;
    }
    // Never more than the largest image: a larger file reads as one byte
    // more, which side_count_fits() refuses.
    files::file_identity opened;
    std::optional<bytes> data = fs_.read(image_path_, disk::largest_image, &opened);
    if (!data) {
      // The name follows the dot with no blank: the text is fixed so, on
      // purpose (scripts match it).
      con_.print("Error opening file." + name + read_as_ + "\n");
      con_.print(" Correct spelling?\n");
      return false;
    }
    image_data_ = std::move(*data);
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

  std::int64_t side_count() const { return static_cast<std::int64_t>(model_.sides.size()); }

  bool side_count_fits() {
    if (disk::side_count(image_data_, has_header_) <= disk::max_sides) return true;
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
  void report_cut_block(std::int64_t bytes_past_end) {
    if (bytes_past_end <= 0) return;
    con_.print(format("The image ends at %llx, inside this block: %lld of its bytes read as ff.\n",
                      static_cast<unsigned long long>(model_.size), static_cast<long long>(bytes_past_end)));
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

  void extract_side_header(const disk::side& side) {
    const std::int64_t rec = list_cursor_;
    for (std::size_t i = 0; i < side_record::field_count; ++i) {
      const list::field& field = side_record::layout.fields[i];
      const auto values = values_at(side.blocks, field);
      con_.print(echo_text(side_echoes[i], bytes(values.begin(), values.end())));
      list_.put_line(rec, side_record::line_of(i), field_text(field, values));
      if (i == side_record::unknown_19) report_crc(side.disk_info_crc);
      if (i == side_record::file_count) report_crc(side.file_amount_crc);
    }
    numbers_seen_.reset();

    report_cut_block(side.header_bytes_past_end);
    con_.print("Starting files.");
    pause();

    tally_ += disk::side_header_tally;
    list_cursor_ = rec + side_record::length;
  }

  // False when a dump file could not be written; the message is printed.
  bool extract_files(const disk::side& side) {
    const std::size_t counted = static_cast<std::size_t>(side.counted_files_held());
    for (std::size_t k = 0; k < side.files.size(); ++k) {
      const disk::disk_file& file = side.files[k];
      const std::uint8_t number = file.number();
      const std::uint16_t size = file.size_field();
      const std::string dump_name = file_names::dump_file_name(number, side_letter_);

      con_.print(format(".FDS FILE %5llx -- ", static_cast<unsigned long long>(file.at + disk::file_number)));
      con_.print(format("FILE %x ID #%2x ", number, file.id()) + std::string(as_text(file.name())));
      con_.print(format(" RAM %4x  SIZE %4x ", file.load_address(), size) + type_label(file.type()) + dump_name + "\n");
      report_cut_block(file.bytes_past_end);
      report_crc(file.header_crc);
      report_crc(file.data_crc);
      std::string record;
      for (const list::field& field : file_record::layout.fields) {
        record += field_text(field, values_at(file.header, field));
        if (&field != &file_record::layout.fields.back()) record += field.end;
      }
      list_.put_line(list_cursor_, file_record::record_line, record);
      list_cursor_ += file_record::length;

      if (!number_is_new(number, dump_name)) return false;
      if (!write_dump_file(dump_name, file.data)) return false;

      tally_ += static_cast<int>(disk::fds_form.file_bytes(size));  // in either form, as the plain form lays it out
      // After the last counted file, and after each hidden one, the byte
      // that follows tells whether a hidden file comes next.
      if (!side.counted_file_missing_at && (file.hidden || k + 1 == counted)) hidden_file_test(side, k);
    }
    // Real disks may count more files than they hold: where a counted
    // file's header block code is missing, the side's files end.
    if (side.counted_file_missing_at) report_missing_files(side, static_cast<int>(counted));
    return true;
  }

  void report_missing_files(const disk::side& side, int held) {
    con_.print(format("%llx:%x\n", static_cast<unsigned long long>(side.files_end), side.byte_at_files_end));
    con_.print(format("The side holds %d of its %d counted files.\n", held, side.file_count()));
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
      const disk::side& held = model_.sides[static_cast<std::size_t>(side)];
      if (held.files.empty() && held.rest.empty()) continue;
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

  // The byte after the file's data: a hidden file's header block starts
  // there, or the side's files end.
  void hidden_file_test(const disk::side& side, std::size_t k) {
    const bool hidden_next = k + 1 < side.files.size();
    const std::int64_t at = hidden_next ? side.files[k + 1].at : side.files_end;
    const std::uint8_t next = hidden_next ? side.files[k + 1].header[0] : side.byte_at_files_end;
    con_.print(format("%llx:%x\n", static_cast<unsigned long long>(at), next));
    if (hidden_next) con_.print("Hidden File.\n");
    pause();
  }

  // A QD side stores each block's CRC after it: one that differs from the
  // block's (0000, as some releases store on the disk info block, among
  // them) is told, and the split goes on.
  void report_crc(const std::optional<disk::crc_check>& crc) {
    if (!crc || crc->holds()) return;
    con_.print(format("CRC of the block at %llx: %04x stored, %04x computed.\n",
                      static_cast<unsigned long long>(crc->block), crc->stored, crc->computed));
  }

  // What the side holds after its files, up to its last non-zero byte
  // within the image: data that copy-protected disks keep there, saved to
  // the side's rest file. A side without one leaves no rest file of its
  // letter from an earlier split.
  bool keep_rest(const disk::side& side) {
    const std::string name = file_names::rest_file_name(side_letter_);
    if (side.rest.empty()) return remove_stale_rest(name);
    con_.print(format("The side holds %lld more bytes after its files, from %llx: saved to ",
                      static_cast<long long>(side.rest.size()), static_cast<unsigned long long>(side.files_end)) +
               name + ".\n");
    return write_dump_file(name, side.rest);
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
  std::string read_as_;     // the reading of a typed name that found no file
  std::optional<files::file_identity> image_identity_;
  bytes image_data_;
  disk::image model_;
  bool has_header_ = false;
  disk::side_form form_ = disk::fds_form;
  file_in_progress list_file_;
  list_writer list_;
  std::int64_t list_cursor_ = 0;
  char side_letter_ = 'a';
  std::bitset<256> numbers_seen_;  // file numbers of the side so far
  int tally_ = 0;
};

}  // namespace

int run(files::file_system& fs, console::console& con, const program::settings& settings) {
  if (settings.check) return check(fs, con, settings.images, settings.json);
  return splitter(fs, con).run(settings);
}

}  // namespace carve
