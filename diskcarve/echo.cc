/*
 * Turns parts of a decoded disk into the text the console shows during a split. Each function
 * builds and returns a string from its arguments; nothing here prints, keeps state or changes the
 * disk. Side record fields go through a table that pairs each field with a label and a style,
 * while files, cut values, CRCs and block codes have functions of their own. Those that report a
 * possible irregularity return an empty string when there is none, so their result can be appended
 * without a test.
 */
#include "diskcarve/echo.h"

#include <cctype>
#include <cstdint>

#include "check/findings.h"
#include "shared/list_layout.h"
#include "shared/list_writer.h"
#include "shared/text.h"

namespace carve {

namespace {

using text::format;
namespace side_record = list::side_record;

// A byte of 0x1F or below shows as "(", its value, ")".
std::string character_echo(const std::vector<std::uint32_t>& field, bool blank_after_character) {
  std::string out;
  for (const std::uint32_t byte : field) {
    // The blank follows printable bytes only: with it on, 0x41 then 0x0A gives "A (a)".
    if (byte > 0x1F) {
      out += static_cast<char>(byte);
      if (blank_after_character) out += ' ';
    } else {
      out += format("(%x)", byte);
    }
  }
  return out;
}

// Unlike character_echo, this passes control bytes through raw, each followed by a blank like the
// others.
std::string plain_character_echo(const std::vector<std::uint32_t>& field) {
  std::string out;
  for (const std::uint32_t byte : field) {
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
// Looked up by field id, so a row's position matters as much as its content.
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

// Compares each row's id with its index at compile time. A row left out at the end would be
// zero-filled, and its id 0 would not match its index either.
constexpr bool echoes_in_record_order() {
  for (std::size_t i = 0; i < side_record::field_count; ++i) {
    if (side_echoes[i].field != i) return false;
  }
  return true;
}
static_assert(echoes_in_record_order(), "the splitter echoes each field as it writes it, in the record's order");

// Any type other than 0 and 1, not just 2, gets the name table label.
std::string type_label(std::uint8_t type) {
  if (type == 0) return "RAM ";
  if (type == 1) return "VRAM (TILES) ";
  return "VRAM (NAME TABLE) ";
}

}  // namespace

// The one index picks both the echo row and the record's layout field, so the two tables must
// agree in order.
std::string side_field_echo(std::size_t field, const disk::side& side) {
  const field_echo& how = side_echoes[field];
  const auto values = list::field_values(side.blocks, side_record::layout.fields[field]);
  // Only the first value is shown, and only its low byte: 0x1FF would print as ff.
  if (how.style == echo::value) return how.label + format("%x\n", values.at(0) & 0xFF);
  // An empty label adds no line, so the characters then come first.
  std::string out = *how.label ? std::string(how.label) + "\n" : "";
  if (how.style == echo::plain_characters) return out + plain_character_echo(values) + "\n";
  return out + character_echo(values, how.style == echo::spaced_characters) + "\n";
}

std::string file_echo(const disk::disk_file& file, const std::string& dump_name) {
  return format(".FDS FILE %5llx -- ", static_cast<unsigned long long>(file.at + disk::file_number)) +
         format("FILE %x ID #%2x ", file.number(), file.id()) + std::string(as_text(file.name())) +
         format(" RAM %4x  SIZE %4x ", file.load_address(), file.size_field()) + type_label(file.type()) + dump_name +
         "\n";
}

std::string cut_value_echo(const list::cut_value& cut, char letter, const std::string& dump_name) {
  const std::string rest = format(" is %02x; the list holds only its first digit, so the merge will write %02x.\n",
                                  cut.value, cut.kept);
  // The field number counts within the file record or the side record, so this test must come
  // before any comparison with a field id.
  if (cut.file) {
    if (cut.field == list::file_record::type) return "WARNING! The type of " + dump_name + rest;
    return "WARNING! The " + std::string(list::file_record::layout.fields[cut.field].key) + " value of " + dump_name +
           rest;
  }
  if (cut.field == side_record::side_number) return format("WARNING! The side number of side %c", letter) + rest;
  if (cut.field == side_record::disk_number) return format("WARNING! The disk number of side %c", letter) + rest;
  return "WARNING! The " + std::string(side_record::layout.fields[cut.field].key) +
         format(" value of side %c", letter) + rest;
}

std::string crc_echo(const std::optional<disk::crc_check>& crc) {
  if (!crc || crc->holds()) return {};
  return format("CRC of the block at %llx: %04x stored, %04x computed.\n", static_cast<unsigned long long>(crc->block),
                crc->stored, crc->computed);
}

std::string cut_block_echo(std::int64_t image_size, std::int64_t bytes_past_end) {
  // Zero or a negative count means the block lies wholly inside the image. In the message the
  // image's end is in hex but the count is decimal.
  if (bytes_past_end <= 0) return {};
  return format("The image ends at %llx, inside this block: %lld of its bytes read as ff.\n",
                static_cast<unsigned long long>(image_size), static_cast<long long>(bytes_past_end));
}

std::string look_out_echo(const disk::side& side, std::size_t k, std::int64_t side_end) {
  // A file after place k in the side's list is taken as the hidden one; its offset and first
  // header byte are shown. Otherwise both come from where the files end.
  const bool hidden_next = k + 1 < side.files.size();
  const std::int64_t at = hidden_next ? side.files[k + 1].at : side.files_end;
  const std::uint8_t next = hidden_next ? side.files[k + 1].header[0] : side.byte_at_files_end;
  std::string lines = format("%llx:%x\n", static_cast<unsigned long long>(at), next);
  if (hidden_next) return lines + "Hidden File.\n";
  if (side.hidden_file_would_end) {
    lines += format("A file there would end at %llx, past the side's end at %llx: it is no hidden file, and its "
                    "bytes stay with the side's rest.\n",
                    static_cast<unsigned long long>(*side.hidden_file_would_end),
                    static_cast<unsigned long long>(side_end));
  }
  return lines;
}

std::string missing_files_echo(const disk::side& side) {
  return format("%llx:%x\n", static_cast<unsigned long long>(side.files_end), side.byte_at_files_end) +
         format("The side holds %d of its %d counted files.\n", side.counted_files_held(), side.file_count());
}

std::string code_echo(const std::vector<disk::wrong_code>& codes, const disk::side& side, char letter,
                      disk::block_kind block, std::optional<std::size_t> file) {
  std::string lines;
  for (const disk::wrong_code& wrong : codes) {
    // An empty file matches only codes that carry no file, so a side's own blocks and a file's
    // blocks never mix.
    if (wrong.block != block || wrong.file != file) continue;
    std::string line = check::wrong_code_message(wrong, side, letter);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    lines += line + ".\n";
  }
  return lines;
}

}  // namespace carve
