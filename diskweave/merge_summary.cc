/*
 * Flattens a built disk into the summary that the reports read, and words how much room a side has
 * left. For each side it copies the count, measures where the blocks end in the chosen form, and
 * pairs each file's size with the one at the split.
 */
#include "diskweave/merge_summary.h"

#include <algorithm>

#include "shared/file_names.h"
#include "shared/text.h"

namespace weave {

merge_summary summary_of(const disk::image& built, const disk::side_form& form,
                         const std::vector<std::vector<std::optional<std::int64_t>>>& sizes_at_split) {
  merge_summary summary{.qd = form.has_crcs(), .sides = {}};
  for (std::size_t s = 0; s < built.sides.size(); ++s) {
    const disk::side& side = built.sides[s];
    rebuilt_side view{.letter = disk::side_letter(static_cast<int>(s)),
                      .file_count = side.file_count(),
                      .files = {},
                      .blocks_end = disk::blocks_end(side, form),
                      .free_bytes = std::nullopt};
    // The rest takes room too: blocks to 2092 and a rest of 100 leave 65500 - 2192 = 63308. An
    // overfull side gives 0, not a negative number.
    view.free_bytes =
        std::max<std::int64_t>(0, form.size - view.blocks_end - static_cast<std::int64_t>(side.rest.size()));
    for (std::size_t f = 0; f < side.files.size(); ++f) {
      const disk::disk_file& file = side.files[f];
      view.files.push_back({.dump_name = file_names::dump_file_name(file.number(), view.letter),
                            .type = file.type(),
                            .load_address = file.load_address(),
                            .size_at_split = sizes_at_split[s][f],
                            .size = static_cast<std::int64_t>(file.data.size())});
    }
    summary.sides.push_back(std::move(view));
  }
  return summary;
}

std::string free_line(const rebuilt_side& side) {
  if (!side.free_bytes) return {};
  // Exactly one byte is singular; 0 reads "0 bytes free".
  return text::format("Side %c: %lld byte%s free.\n", side.letter, static_cast<long long>(*side.free_bytes),
                      *side.free_bytes == 1 ? "" : "s");
}

}  // namespace weave
