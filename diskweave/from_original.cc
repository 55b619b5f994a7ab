/*
 * Loads the image that a merge is compared with, refuses an output that would overwrite it, and
 * describes the new image as a report and a patch. read_original has to succeed first, as it fills
 * the original_image that the later steps share. The report works on decoded models, while the
 * patch is made from the raw bytes with the models as a guide to where they came from. patch_line
 * then prints the size and CRCs held in the patch that patch_to returned.
 */
#include "diskweave/from_original.h"

#include <algorithm>

#include "diskweave/bios_rules.h"
#include "diskweave/comparison.h"
#include "diskweave/patch_origins.h"
#include "shared/crc32.h"
#include "platform/path_rules.h"
#include "shared/text.h"

namespace weave {

namespace {

// `whole` is the CRC32 of the full image, already known from the patch; an image with a header
// gets a second CRC32 that leaves the header out.
std::string crc_text(std::span<const std::uint8_t> image, std::uint32_t whole, bool has_header) {
  return crc::crc32_text(crc::image_crc32s_of(image, has_header, whole));
}

}  // namespace

std::optional<stop> read_original(files::file_system& fs, const program::given_name& given, original_image& original) {
  const std::string& name = given.shown;
  const std::string& path = given.in_folder;
  if (!fs.identity(path)) return original_missing(name);
  if (!fs.is_regular_file(path)) return original_is_no_file(name, fs.kind(path));
  files::file_identity opened;
  // The identity comes from this read, so that replaces_original later compares with the file
  // whose bytes are held.
  auto data = fs.read(path, disk::largest_image, &opened);
  if (!data) return original_unreadable(name);
  if (data->size() > disk::largest_image) return original_too_large(name);
  original.name = name;
  original.path = path;
  original.identity = opened;
  // The bytes must be in their final place before the decode below, because the model refers to
  // them; changing original.data afterwards would break the model.
  original.data = std::move(*data);
  // The model's files' data stay in the image's bytes: the image is held once.
  original.model = disk::decode(original.data, disk::splitter_sees_image_header(disk::byte_view(original.data).at(0)),
                                disk::file_data::left_in_image);
  // An empty file is refused here too. By now `original` is already filled, so only the returned
  // stop tells that it must not be used.
  if (!disk::holds_a_disk_side(original.model)) {
    return original_no_disk(name);
  }
  return std::nullopt;
}

std::string patch_name(const std::string& image_name) {
  const auto parts = file_names::split_path(image_name);
  // The dot is looked for in the last part only, so a dot in a folder's name cuts nothing, and a
  // leading dot is no extension. For "out/game.fds" the dot is at 4 of 8, so 4 characters go and
  // "out/game.bps" results.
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
    // Identity catches a link to the original; the comparison of paths is a second way to
    // recognise it.
    return fs.identity(name) == original.identity || runs::same_file(fs, name, original.path);
  };
  if (stands_for_original(output)) return would_replace_original("new image", output, original.name);
  const std::string patch = patch_name(output);
  if (stands_for_original(patch)) return would_replace_original("patch", patch, original.name);
  return std::nullopt;
}

std::string report_against(const original_image& original, const disk::image& built,
                           std::span<const std::uint8_t> image, const merge_summary& summary) {
  // The power-on of the image as written, read back as the check reads
  // it: the rest files and every code the merge wrote anew are judged as
  // the original's bytes are, so that an image equal to the original
  // boots, or stops, as it does.
  const disk::image written = disk::decode(image, disk::splitter_sees_image_header(disk::byte_view(image).at(0)));
  return comparison_report(original.model, built, summary, original.name) +
         bios_warnings(original.model, written, original.name);
}

bps::patch patch_to(const original_image& original, const disk::image& built, disk::image_form form,
                    std::span<const std::uint8_t> image) {
  return bps::make_patch(original.data, image, patch_origins(original.model, built, form));
}

std::string patch_line(const original_image& original, const bps::patch& patch, const std::string& name,
                       std::span<const std::uint8_t> image, disk::image_form form, const std::string& output,
                       bool replaced, bool checking) {
  const std::string what = checking ? text::format("The patch would be %zu bytes: ", patch.data.size()) + name
                                    : "Patch " + name + text::format(": %zu bytes", patch.data.size());
  // Each image's header flag comes from its own form, so the two may differ in how many CRC32s
  // they show.
  return what + ", from " + original.name + " (" +
         crc_text(original.data, patch.source_crc, original.model.form == disk::image_form::with_header) + ") to " +
         output + " (" + crc_text(image, patch.target_crc, form == disk::image_form::with_header) + ")" +
         (!replaced ? "" : checking ? " (it would replace the patch that stood there)"
                                    : " (it replaces the patch that stood there)") +
         ".\n";
}

}  // namespace weave
