// What the split shows of the disk as it writes the list: each field of a
// side record, and a line for each file with its dump file's name.
#pragma once

#include <cstddef>
#include <string>

#include "shared/disk_model.h"

namespace carve {

// The lines of the side record's field `field` (a side_record::id).
std::string side_field_echo(std::size_t field, const disk::side& side);

// The file's line: where its number stands in the image, its header's
// fields, and the dump file it is saved to.
std::string file_echo(const disk::disk_file& file, const std::string& dump_name);

}  // namespace carve
