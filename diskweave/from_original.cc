#include "diskweave/from_original.h"

#include <algorithm>

#include "diskweave/bios_rules.h"
#include "diskweave/bps_writer.h"
#include "diskweave/comparison.h"
#include "diskweave/output.h"
#include "diskweave/patch_origins.h"
#include "shared/crc32.h"
#include "platform/path_rules.h"
#include "shared/text.h"

namespace weave {

namespace {

// The CRC32s of an image as databases of dumps key it: with an image
// header, also the form without it.
std::string crc_text(std::span<const std::uint8_t> image, std::uint32_t whole, bool has_header) {
  std::string text = text::format("CRC32 %08x", whole);
  if (has_header && image.size() >= static_cast<std::size_t>(disk::image_header_size)) {
    const std::uint32_t header = crc::crc32(image.first(disk::image_header_size));
    text += text::format("; %08x without its header",
                         crc::crc32_after_head(whole, header, image.size() - disk::image_header_size));
  }
  return text;
}

}  // namespace

std::optional<stop> read_original(files::file_system& fs, const program::given_name& given, original_image& original) {
  const std::string& name = given.shown;
  const std::string& path = given.in_folder;
  if (!fs.identity(path)) return original_missing(name);
  if (!fs.is_regular_file(path)) return original_is_folder(name);
  files::file_identity opened;
  auto data = fs.read(path, disk::largest_image, &opened);
  if (!data) return original_unreadable(name);
  if (data->size() > disk::largest_image) return original_too_large(name);
  original.name = name;
  original.path = path;
  original.identity = opened;
  original.data = std::move(*data);
  // The model's files' data stay in the image's bytes: the image is held once.
  original.model = disk::decode(original.data, disk::splitter_sees_image_header(disk::byte_view(original.data).at(0)),
                                disk::file_data::left_in_image);
  const auto& sides = original.model.sides;
  if (std::none_of(sides.begin(), sides.end(), [](const disk::side& s) { return s.begins_with_disk_info; })) {
    return original_no_disk(name);
  }
  return std::nullopt;
}

std::string patch_name(const std::string& image_name) {
  const auto parts = file_names::split_path(image_name);
  const std::size_t dot = parts.last.rfind('.');
  std::string stem = image_name;
  // A name that ends in .bps already keeps it, and gets another.
  if (dot != std::string::npos && dot > 0 && !file_names::same_name(parts.last.substr(dot), ".bps")) {
    stem.resize(image_name.size() - (parts.last.size() - dot));
  }
  return stem + ".bps";
}

std::optional<stop> replaces_original(files::file_system& fs, const original_image& original, const std::string& output) {
  const auto stands_for_original = [&](const std::string& name) {
    return fs.identity(name) == original.identity || runs::same_file(fs, name, original.path);
  };
  if (stands_for_original(output)) return would_replace_original("new image", output, original.name);
  const std::string patch = patch_name(output);
  if (stands_for_original(patch)) return would_replace_original("patch", patch, original.name);
  return std::nullopt;
}

std::string report_against(const original_image& original, const disk::image& built, const merge_summary& summary) {
  return comparison_report(original.model, built, summary, original.name) +
         bios_warnings(original.model, built, original.name);
}

std::optional<stop> write_patch(files::file_system& fs, const original_image& original, const disk::image& built,
                                disk::image_form form, std::span<const std::uint8_t> image, const std::string& output,
                                const runs::read_set& read, std::string& line) {
  const bps::patch patch = bps::make_patch(original.data, image, patch_origins(original.model, built, form));
  const std::string name = patch_name(output);
  const auto refusal = [&](const std::optional<files::file_identity>& older) -> std::optional<stop> {
    const runs::file_read replaced = read.which(older);
    if (replaced == runs::file_read::none) return std::nullopt;
    return patch_would_replace(name, runs::what_it_is(replaced));
  };
  std::string warning;
  if (auto why = write_replacing(fs, name, patch.data, refusal, warning)) return why;
  line = warning + "Patch " + name + text::format(": %zu bytes, from ", patch.data.size()) + original.name + " (" +
         crc_text(original.data, patch.source_crc, original.model.form == disk::image_form::with_header) + ") to " +
         output + " (" + crc_text(image, patch.target_crc, form == disk::image_form::with_header) + ").\n";
  return std::nullopt;
}

}  // namespace weave
