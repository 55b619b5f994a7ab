#include "diskcarve/refusals.h"

#include <bitset>

#include "shared/disk_layout.h"
#include "platform/path_rules.h"
#include "shared/file_names.h"
#include "shared/text.h"

namespace carve {

namespace {

using text::format;

// Every side that holds a file or a rest (any byte but 0 after its
// side header) writes dump files named by its letter; a letter that
// cannot name them is refused before anything is written, rather than
// after the earlier sides' files.
std::optional<std::string> letter_names_no_file(const disk::image& model) {
  for (std::size_t side = 0; side < model.sides.size(); ++side) {
    const char letter = disk::side_letter(static_cast<int>(side));
    if (file_names::side_letter_names_files(letter)) continue;
    const disk::side& held = model.sides[side];
    if (held.files.empty() && held.rest.empty()) continue;
    return format("ERROR! The dump files of side %zu cannot be named%s (side letter %02x).\n", side + 1,
                  file_names::side_letter_refused_where, static_cast<std::uint8_t>(letter));
  }
  return std::nullopt;
}

// Two files of a side with one number would share one dump file, the
// later one's data replacing the earlier one's: the disk says so before
// the first file is written.
std::optional<std::string> number_twice_on_a_side(const disk::image& model) {
  for (std::size_t side = 0; side < model.sides.size(); ++side) {
    const char letter = disk::side_letter(static_cast<int>(side));
    std::bitset<256> seen;
    for (const disk::disk_file& file : model.sides[side].files) {
      if (!seen.test(file.number())) {
        seen.set(file.number());
        continue;
      }
      return format("ERROR! Side %c holds two files numbered %02X.\n", letter, file.number()) +
             " Both would be saved to " + file_names::dump_file_name(file.number(), letter) + ".\n";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> too_many_sides(std::span<const std::uint8_t> image, bool has_header,
                                          const std::string& image_name) {
  if (disk::side_count(image, has_header) <= disk::max_sides) return std::nullopt;
  return "Image " + image_name + format(" has more than %d sides.\n", disk::max_sides) +
         format(" A file list holds %d sides at most.\n", disk::max_sides);
}

std::optional<std::string> disk_refused(const disk::image& model, const std::string& image_name) {
  // A file that holds no side (empty, or no longer than its header), or
  // where no side begins with a disk information block (a text), is no
  // disk image: a list of it would hold nothing of a disk.
  if (!disk::holds_a_disk_side(model)) return "ERROR! " + image_name + " holds no disk side.\n";
  if (auto refused = letter_names_no_file(model)) return refused;
  return number_twice_on_a_side(model);
}

}  // namespace carve
