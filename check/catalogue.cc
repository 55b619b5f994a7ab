/*
 * Turns a parsed image and its findings into one JSON document and that document into text. Each
 * helper builds one level, from byte arrays and text fields up through files and sides, and
 * catalogue joins them with the findings and the totals. The ordered JSON type keeps keys in the
 * order they are added, so the order of the statements here is the order of the output. Without a
 * model the form, size, header and sides are left out, while the findings, summary and status are
 * still written.
 */
#include "check/catalogue.h"

#include <algorithm>

#include "check/finding_lines.h"
#include "shared/crc32.h"
#include "shared/disk_layout.h"
#include "shared/text.h"

namespace check {

namespace {

using json = nlohmann::ordered_json;

// The library stores a byte vector as an array of numbers, not as its binary type, so the bytes
// stay readable in JSON.
json bytes_of(std::span<const std::uint8_t> data) { return json(std::vector<std::uint8_t>(data.begin(), data.end())); }

// A name or a text field: its bytes, and the same bytes as text.
json text_field(std::span<const std::uint8_t> data) {
  return {{"bytes", bytes_of(data)}, {"text", std::string(as_text(data))}};
}

// Eight hex digits with leading zeros kept, so a CRC of 1a2b gives "00001a2b".
std::string crc_text(std::span<const std::uint8_t> data) { return text::format("%08x", crc::crc32(data)); }

std::string_view form_name(disk::image_form form) {
  switch (form) {
    case disk::image_form::with_header:
      return "fds with header";
    case disk::image_form::without_header:
      return "fds without header";
    case disk::image_form::qd:
      return "qd";
  }
  // Reached only by a value that is none of the enumerators; a new form needs a case above.
  return "";
}

// Reads the fields at their fixed offsets in the side's blocks, which must reach past the last
// field, as subspan does not check its bounds. The fields are filled in even when the side does
// not begin with a disk information block; the last key tells a script whether they can be taken
// as such.
json disk_info_of(const disk::side& side) {
  const std::span<const std::uint8_t> blocks(side.blocks);
  return {{"maker", side.byte(disk::maker)},
          {"disk_name", text_field(blocks.subspan(disk::disk_name, disk::disk_name_length))},
          {"version", side.byte(disk::version)},
          {"side_number", side.byte(disk::side_number)},
          {"disk_number", side.byte(disk::disk_number)},
          {"error_9", side.byte(disk::error_9)},
          {"error_10", side.byte(disk::error_10)},
          {"boot_file", side.byte(disk::boot_file)},
          {"unknown_5", bytes_of(blocks.subspan(disk::unknown_5, disk::unknown_5_length))},
          {"release", bytes_of(blocks.subspan(disk::release, disk::release_length))},
          {"created", bytes_of(blocks.subspan(disk::created, disk::created_length))},
          {"unknown_19", bytes_of(blocks.subspan(disk::unknown_19, disk::unknown_19_length))},
          {"begins_with_disk_info", side.begins_with_disk_info}};
}

// The position is counted from 1, as in the finding lines, though the index passed in is from 0.
// The size is the one the file's own field gives, while the CRC-32 is taken over the data held.
json file_of(const disk::disk_file& file, char letter, int position) {
  return {{"side", std::string(1, letter)},
          {"position", position + 1},
          {"at", file.at},
          {"number", file.number()},
          {"id", file.id()},
          {"name", text_field(file.name())},
          {"type", file.type()},
          {"load_address", file.load_address()},
          {"size", file.size_field()},
          {"counted", !file.hidden},
          {"hidden", file.hidden},
          {"crc32", crc_text(file.data)}};
}

json side_of(const disk::side& side, int index) {
  const char letter = disk::side_letter(index);
  json files = json::array();
  for (std::size_t f = 0; f < side.files.size(); ++f) files.push_back(file_of(side.files[f], letter, static_cast<int>(f)));
  // Stays null when nothing follows the files, so the key is present for every side. Otherwise the
  // rest starts where the files end.
  json rest = nullptr;
  if (!side.rest.empty()) rest = {{"at", side.files_end}, {"size", side.rest.size()}, {"crc32", crc_text(side.rest)}};
  return {{"letter", std::string(1, letter)},
          {"start", side.start},
          {"disk_info", disk_info_of(side)},
          {"file_count", side.file_count()},
          {"files_held", side.files.size()},
          {"files_end", side.files_end},
          {"files", files},
          {"rest", rest}};
}

// An absent side or file becomes null, not a missing key. The place needs the model to name the
// dump file, so without one it is an empty string.
json finding_of(const disk::image* model, const finding& found) {
  json side = nullptr;
  json file = nullptr;
  if (found.side) side = std::string(1, disk::side_letter(*found.side));
  if (found.file) file = *found.file + 1;
  return {{"code", found.code},
          {"severity", severity_name(found.level)},
          {"side", side},
          {"file", file},
          {"place", model ? place_of(*model, found) : std::string()},
          {"message", found.message}};
}

}  // namespace

json catalogue(std::string_view image_name, const disk::image* model, std::span<const finding> found, int status) {
  json document = {{"image", image_name}};
  const auto of = [&](severity level) {
    return std::count_if(found.begin(), found.end(), [&](const finding& f) { return f.level == level; });
  };
  std::size_t files = 0;
  if (model) {
    document["form"] = form_name(model->form);
    document["size"] = model->size;
    // Set to null first, so that the key exists, and in this position, for an image without a
    // header too.
    document["header"] = nullptr;
    if (!model->header.empty()) {
      document["header"] = {{"bytes", bytes_of(model->header)},
                            {"side_count", model->header.at(disk::image_header_side_count)}};
    }
    json sides = json::array();
    for (std::size_t s = 0; s < model->sides.size(); ++s) {
      sides.push_back(side_of(model->sides[s], static_cast<int>(s)));
      files += model->sides[s].files.size();
    }
    document["sides"] = sides;
  }
  json findings = json::array();
  for (const finding& f : found) findings.push_back(finding_of(model, f));
  document["findings"] = findings;
  // Without a model the sides and files are 0, but the findings are still counted by severity.
  document["summary"] = {{"sides", model ? model->sides.size() : 0},
                         {"files", files},
                         {"errors", of(severity::error)},
                         {"warnings", of(severity::warning)},
                         {"notes", of(severity::note)}};
  document["status"] = status;
  return document;
}

std::string json_text(const nlohmann::ordered_json& document) {
  // Indents by 2 and leaves non-ASCII text unescaped. The replace handler matters: the default one
  // throws on bytes that are not UTF-8, and names on a disk can hold any bytes.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace check
