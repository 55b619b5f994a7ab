// The disk that a file list and its folder's dump files and rest files
// give: the list walked by position, side record by side record, each
// file's data and each side's rest read from the folder, and every way it
// can stop given back as a stop.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diskweave/messages.h"
#include "front_door/files.h"
#include "front_door/files_read.h"
#include "shared/disk_model.h"

namespace weave {

struct disk_of_list {
  // Its form is the one asked for: a QD image, or a plain one with an image
  // header where the list has a header line.
  disk::image disk;
  // Each file's [SIZE], side by side in the order of the disk's files:
  // nothing where the record's four digits are no hex number.
  std::vector<std::vector<std::optional<std::int64_t>>> sizes_at_split;
  // The letters of whole sides that the list holds after those its
  // [SIDES] counts, which the disk leaves out.
  std::vector<char> sides_left_out;
  // The lines that tell of hidden files left out, side by side in the
  // list's order: no dump file of their number, or no number.
  std::vector<std::string> left_out;
};

// The disk of the list whose bytes, as read from the file, are `list`
// (a byte order mark before them is passed over), its files laid out in
// the QD form where `qd` says so, else in the plain one. Each dump file
// and rest file read is added to `read`.
std::optional<stop> read_disk_of_list(files::file_system& fs, std::span<const std::uint8_t> list, bool qd,
                                      runs::read_set& read, disk_of_list& out);

}  // namespace weave
