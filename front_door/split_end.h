// A split that a power cut cannot mix: its list says "not finished" (side
// count 0) on disk before the first dump file is touched, and takes its
// count only once every dump file is on disk. A cut at any moment leaves
// the older split, a list that the merge refuses, or the whole new split.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "front_door/files.h"

namespace runs {

struct split_end {
  // What failed: the dump files' flush, the list's open (the file that
  // stands there refused), or its write, flush or rename.
  enum class step { done, dump_files, list_refused, list };
  step failed = step::done;
  files::cause why = files::cause::none;
  // The list is in place, but its folder could not be put on disk.
  bool folder_unflushed = false;
};

// The end of a split whose dump files were each flushed when closed: the
// whole list is written to a new file beside `list_name`; it and the dump
// files are put on disk, and the folder that names them (the rest files
// removed included); then the new list is renamed over the unfinished one,
// and the folder flushed. The list never replaces the file `kept` (the
// image split).
split_end put_split_in_place(files::file_system& fs, const std::string& list_name, std::span<const std::uint8_t> list,
                             const std::optional<files::file_identity>& kept);

}  // namespace runs
