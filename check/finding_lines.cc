/*
 * Turns findings into text lines: each finding as image name, place, severity, message and code,
 * and one closing line with the image's totals and the findings' counts. finding_line() takes its
 * place from place_of(), and a null model drops what only a read image can tell.
 */
#include "check/finding_lines.h"

#include <algorithm>

#include "shared/crc32.h"
#include "shared/file_names.h"
#include "shared/text.h"

namespace check {

namespace {

std::string counted(std::size_t n, const char* what) {
  return text::format("%zu %s%s", n, what, n == 1 ? "" : "s");
}

}  // namespace

// Side and file are indexes from 0 into the model the finding was made from; the file is printed
// from 1. A file index is read only after a side is known, as it counts within that side.
std::string place_of(const disk::image& model, const finding& found) {
  if (!found.side) return {};
  const char letter = disk::side_letter(*found.side);
  std::string place = "side " + file_names::letter_text(letter);
  if (!found.file) return place;
  const disk::disk_file& file =
      model.sides[static_cast<std::size_t>(*found.side)].files[static_cast<std::size_t>(*found.file)];
  return place + text::format(", file %d (", *found.file + 1) + file_names::shown_name(file_names::dump_file_name(file.number(), letter)) +
         ")";
}

std::string finding_line(std::string_view image_name, const disk::image* model, const finding& found) {
  std::string line(image_name);
  line += ": ";
  if (model && found.side) line += place_of(*model, found) + ": ";
  line += std::string(severity_name(found.level)) + ": " + found.message + " [" + std::string(found.code) + "]\n";
  return line;
}

std::string summary_line(std::string_view image_name, const disk::image* model, std::span<const std::uint8_t> image,
                         std::span<const finding> found) {
  std::string line(image_name);
  line += ": ";
  if (model && !disk::holds_a_disk_side(*model)) {
    // No image: the file's own size and CRC32, nothing read as a disk's.
    line += text::format("no disk side, no file (%lld %s, CRC32 %08x); ", static_cast<long long>(model->size),
                         model->size == 1 ? "byte" : "bytes", crc::crc32(image));
  } else if (model) {
    std::size_t files = 0;
    for (const disk::side& side : model->sides) files += side.files.size();
    // Taken from the image's size, not from the sides read, which can be fewer for a file too
    // large.
    const auto sides = static_cast<std::size_t>(disk::sides_of_size(*model));
    line += counted(sides, "side") + ", " + counted(files, "file") + " (" +
            crc::crc32_text(crc::image_crc32s_of(image, model->form == disk::image_form::with_header)) + "); ";
  }
  const auto of = [&](severity level) {
    return static_cast<std::size_t>(
        std::count_if(found.begin(), found.end(), [&](const finding& f) { return f.level == level; }));
  };
  std::string counts;
  // Worst first, and a level with none is left out: no error, 1 warning and 2 notes give "1
  // warning, 2 notes".
  for (const auto& [level, what] : {std::pair{severity::error, "error"}, std::pair{severity::warning, "warning"},
                                    std::pair{severity::note, "note"}}) {
    if (of(level) == 0) continue;
    if (!counts.empty()) counts += ", ";
    counts += counted(of(level), what);
  }
  return line + (counts.empty() ? "no finding" : counts) + ".\n";
}

}  // namespace check
