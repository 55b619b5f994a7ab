/*
 * Words the loader rules that a merged image breaks as warning lines. load_warnings boils each
 * rebuilt side down to a few facts, has the shared rules check them, and joins one line for each
 * break in the order the rules report them. A break names its side by index, so the facts and the
 * summary's sides must stay in the same order.
 */
#include "diskweave/load_rules.h"

#include <vector>

#include "shared/disk_layout.h"
#include "shared/loader_rules.h"
#include "shared/text.h"

namespace weave {

namespace {

// The warning line of a rule that the merged image breaks.
std::string warning_line(const loaders::rule_break& broken, const merge_summary& merge,
                         const std::vector<loaders::side_facts>& facts) {
  using loaders::rule;
  const int side_count = static_cast<int>(merge.sides.size());
  // A rule about the whole image has no side. The 0 is then not used as an index, so an image of
  // no sides can still be warned of.
  const auto index = static_cast<std::size_t>(broken.side.value_or(0));
  const char letter = broken.side ? merge.sides[index].letter : 'a';
  const loaders::side_facts side = broken.side ? facts[index] : loaders::side_facts{};
  switch (broken.broken) {
    case rule::mame_side_count:
      // Whole-image rules need just the count of sides; the lines further down take the letter and
      // facts of one side.
      return text::format("WARNING! MAME takes images of 1, 2 or 4 sides; this one has %d.\n", side_count);
    case rule::more_than_four_sides:
      return text::format("WARNING! MAME, ares and FCEUX use at most 4 sides; this image has %d.\n", side_count);
    case rule::side_without_file:
      return text::format("WARNING! Side %c holds no file: ares drops it and every side after it.\n", letter);
    case rule::fdskey_most_files:
      return text::format("WARNING! Side %c holds %d files; FDSKey takes at most %d.\n", letter, side.files,
                          loaders::fdskey_most_files);
    case rule::fdskey_buffer:
      return text::format("WARNING! Side %c takes %lld bytes with its gaps; FDSKey holds %d.\n", letter,
                          static_cast<long long>(side.with_gaps()), loaders::fdskey_buffer);
    case rule::fdskey_count_full:
      // Both counts are shown because their difference is the point: a side may count 2 files and
      // hold 1.
      return text::format("WARNING! Side %c counts %d files and holds %d: FDSKey refuses it this full (%lld bytes "
                          "with its gaps).\n",
                          letter, side.file_count, side.files, static_cast<long long>(side.with_gaps()));
    case rule::mesen_last_byte:
      return text::format("WARNING! Side %c's last block ends at the side's last byte; Mesen drops that block.\n",
                          letter);
    // The merge writes whole sides behind a header that counts them.
    case rule::not_whole_sides:
    // These have no wording. With no default label, a compiler that checks enum switches can point
    // out a rule added without a case.
    case rule::header_side_count:
    case rule::header_no_side:
    case rule::headerless_start:
    case rule::header_magic:
    case rule::under_one_side:
      break;
  }
  // An empty line adds nothing to the warnings.
  return {};
}

}  // namespace

std::string load_warnings(const merge_summary& merge) {
  std::vector<loaders::side_facts> facts;
  for (const rebuilt_side& side : merge.sides) {
    // `files` includes the hidden files while `file_count` is what the side claims, so the two may
    // differ. `blocks_end` leaves the rest out.
    facts.push_back({.files = static_cast<int>(side.files.size()),
                     .file_count = side.file_count,
                     .blocks_end = side.blocks_end,
                     .side_size = merge.qd ? disk::qd_form.size : disk::fds_form.size});
  }
  std::string lines;
  for (const loaders::rule_break& broken : loaders::side_rule_breaks(facts, merge.qd)) {
    lines += warning_line(broken, merge, facts);
  }
  return lines;
}

}  // namespace weave
