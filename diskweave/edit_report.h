// What the edit changed: each file whose dump file is not as long as the
// list's [SIZE] says, the memory it now runs past, and the files it now
// reaches into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diskweave/merge_summary.h"

namespace weave {

// The size at the split that a [SIZE] field holds: four hex digits of
// either case, or nothing.
std::optional<std::int64_t> size_at_split(std::string_view field);

// What the size of a file did since the size it is compared with, which
// `since` names ("at the split"): "4200 bytes, 104 more than at the
// split; loaded at c000-d067".
std::string size_change(const rebuilt_file& file, std::string_view since);

// How a report reads a file without a size to compare with: without the
// original, one whose [SIZE] is not four hex digits, left alone; against
// the original, a file it does not hold.
enum class unsized { left_alone, added };

// The warnings after the line of the side's file `index` when its size
// changed: the memory it now runs past, the files it now reaches into.
std::string size_warnings(const rebuilt_side& side, std::size_t index, unsized others = unsized::left_alone);

// The warnings after the line of a file that the original does not hold,
// judged as a file grown from nothing: the memory it runs past, the files
// of its type it reaches into.
std::string added_file_warnings(const rebuilt_side& side, std::size_t index);

// The lines for the files whose size changed, in the list's order; empty
// when none did.
std::string edit_report(const merge_summary& merge);

}  // namespace weave
