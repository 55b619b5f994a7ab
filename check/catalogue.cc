#include "check/catalogue.h"

#include <algorithm>
#include <functional>

#include "check/finding_lines.h"
#include "shared/crc32.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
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

// A BCD field: its bytes as they stand, and their hex digits, which read
// as the decimal digits of a date or a count.
json bcd_field(std::span<const std::uint8_t> data) {
  std::string digits;
  for (const std::uint8_t b : data) digits += text::format("%02x", b);
  return {{"bytes", bytes_of(data)}, {"digits", digits}};
}

// The disk information block's fields, each by its name in the table of
// them, its bytes as they stand: a BCD field also as its digits, a text
// also as text.
json disk_info_of(const disk::side& side) {
  const std::span<const std::uint8_t> blocks(side.blocks);
  json info = json::object();
  for (const disk::disk_info_field& field : disk::disk_info_fields) {
    const auto value = blocks.subspan(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.length));
    const std::string name(field.name);
    switch (field.kind) {
      case disk::info_kind::byte:
        info[name] = value[0];
        break;
      case disk::info_kind::bytes:
        info[name] = bytes_of(value);
        break;
      case disk::info_kind::text:
        info[name] = text_field(value);
        break;
      case disk::info_kind::bcd:
        info[name] = bcd_field(value);
        break;
    }
  }
  info["begins_with_disk_info"] = side.begins_with_disk_info;
  return info;
}

// A side's letter as the dump files are named by it: a printable ASCII
// character as text, any other byte as its value.
json letter_of(int side_index) {
  const char letter = disk::side_letter(side_index);
  if (file_names::letter_shows_as_text(letter)) return std::string(1, letter);
  return static_cast<std::uint8_t>(letter);
}

json file_of(const disk::disk_file& file, int side_index, int position) {
  return {{"side", side_index + 1},
          {"letter", letter_of(side_index)},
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
          {"header_code", file.header_code()},
          {"data_code", file.data_code},
          {"crc32", crc_text(file.data)}};
}

json side_of(const disk::side& side, int index, const disk::side_form& form) {
  json files = json::array();
  for (std::size_t f = 0; f < side.files.size(); ++f) files.push_back(file_of(side.files[f], index, static_cast<int>(f)));
  json rest = nullptr;
  if (!side.rest.empty()) rest = {{"at", side.files_end}, {"size", side.rest.size()}, {"crc32", crc_text(side.rest)}};
  // As the merge lays the side out: its blocks, then its rest.
  const std::int64_t used = disk::blocks_end(side, form) + static_cast<std::int64_t>(side.rest.size());
  return {{"side", index + 1},
          {"letter", letter_of(index)},
          {"start", side.start},
          {"size", form.size},
          {"used", used},
          {"free", std::max<std::int64_t>(0, form.size - used)},
          {"disk_info", disk_info_of(side)},
          {"file_count", side.file_count()},
          {"files_held", side.files.size()},
          {"files_end", side.files_end},
          {"files", files},
          {"rest", rest}};
}

json finding_of(const disk::image* model, const finding& found) {
  json side = nullptr;
  json letter = nullptr;
  json file = nullptr;
  if (found.side) side = *found.side + 1;
  if (found.side) letter = letter_of(*found.side);
  if (found.file) file = *found.file + 1;
  return {{"code", found.code},
          {"severity", severity_name(found.level)},
          {"side", side},
          {"letter", letter},
          {"file", file},
          {"place", model ? place_of(*model, found) : std::string()},
          {"message", found.message}};
}

json crc32s_of(std::span<const std::uint8_t> image, const disk::image& model) {
  const crc::image_crc32s crcs = crc::image_crc32s_of(image, model.form == disk::image_form::with_header);
  json without = nullptr;
  if (crcs.without_header) without = text::format("%08x", *crcs.without_header);
  return {{"image", text::format("%08x", crcs.whole)}, {"without_header", without}};
}

}  // namespace

namespace {

// A file read that holds a disk side; the model of one that holds none
// (a text, an empty file) tells nothing of it.
bool holds_disk(const disk::image* model) { return model && disk::holds_a_disk_side(*model); }

// The document with its sides left empty: they are made one at a time.
json document_without_sides(std::string_view image_name, const disk::image* model, std::span<const std::uint8_t> image,
                            std::span<const finding> found, int status) {
  json document = {{"image", image_name}};
  const auto of = [&](severity level) {
    return std::count_if(found.begin(), found.end(), [&](const finding& f) { return f.level == level; });
  };
  std::size_t files = 0;
  const bool disk = holds_disk(model);
  if (model && !disk) {
    // No image: nothing read as a disk's is told, the file's own size and
    // CRC32 are.
    document["form"] = nullptr;
    document["size"] = model->size;
    document["header"] = nullptr;
    document["crc32"] = {{"image", text::format("%08x", crc::crc32(image))}, {"without_header", nullptr}};
    document["sides"] = json::array();
  } else if (model) {
    document["form"] = form_name(model->form);
    document["size"] = model->size;
    document["header"] = nullptr;
    if (!model->header.empty()) {
      document["header"] = {{"bytes", bytes_of(model->header)},
                            {"side_count", model->header.at(disk::image_header_side_count)}};
    }
    document["crc32"] = crc32s_of(image, *model);
    document["sides"] = json::array();
    for (const disk::side& side : model->sides) files += side.files.size();
  }
  json findings = json::array();
  for (const finding& f : found) findings.push_back(finding_of(model, f));
  document["findings"] = findings;
  document["summary"] = {{"sides", disk ? disk::sides_of_size(*model) : 0},
                         {"files", files},
                         {"errors", of(severity::error)},
                         {"warnings", of(severity::warning)},
                         {"notes", of(severity::note)}};
  document["status"] = status;
  return document;
}

std::string dumped(const json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The value's text as it stands `level` deep in a document: each line
// after its first indented by two blanks a level.
std::string dumped(const json& value, int level) {
  const std::string text = dumped(value);
  const std::string indent(static_cast<std::size_t>(2 * level), ' ');
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

}  // namespace

json catalogue(std::string_view image_name, const disk::image* model, std::span<const std::uint8_t> image,
               std::span<const finding> found, int status) {
  json document = document_without_sides(image_name, model, image, found, status);
  if (holds_disk(model)) {
    for (std::size_t s = 0; s < model->sides.size(); ++s) {
      document["sides"].push_back(side_of(model->sides[s], static_cast<int>(s), disk::side_form_of(model->form)));
    }
  }
  return document;
}

void write_catalogue(std::string_view image_name, const disk::image* model, std::span<const std::uint8_t> image,
                     std::span<const finding> found, int status, int level,
                     const std::function<void(const std::string&)>& write) {
  const json document = document_without_sides(image_name, model, image, found, status);
  const std::string inner(static_cast<std::size_t>(2 * (level + 1)), ' ');
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : document.items()) {
    text.append(first ? "\n" : ",\n").append(inner).append(dumped(json(key))).append(": ");
    first = false;
    if (key != "sides" || !holds_disk(model) || model->sides.empty()) {
      text += dumped(value, level + 1);
      continue;
    }
    // A side's text is written as soon as it is made.
    const std::string in_array(static_cast<std::size_t>(2 * (level + 2)), ' ');
    text += "[";
    for (std::size_t s = 0; s < model->sides.size(); ++s) {
      text.append(s == 0 ? "\n" : ",\n").append(in_array);
      text.append(dumped(side_of(model->sides[s], static_cast<int>(s), disk::side_form_of(model->form)), level + 2));
      write(text);
      text.clear();
    }
    text.append("\n").append(inner).append("]");
  }
  text.append("\n").append(static_cast<std::size_t>(2 * level), ' ').append("}");
  write(text);
}

std::string json_text(const nlohmann::ordered_json& document) {
  // Indents by 2 and leaves non-ASCII text unescaped. The replace handler matters: the default one
  // throws on bytes that are not UTF-8, and names on a disk can hold any bytes.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace check
