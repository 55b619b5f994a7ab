// What the split shows of the disk as it writes the list: each field of a
// side record, and a line for each file with its dump file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/disk_model.h"
#include "shared/list_writer.h"

namespace carve {

// The lines of the side record's field `field` (a side_record::id).
std::string side_field_echo(std::size_t field, const disk::side& side);

// The file's line: where its number stands in the image, its header's
// fields, and the dump file it is saved to.
std::string file_echo(const disk::disk_file& file, const std::string& dump_name);

// The warning, on a line of its own after the field's echo, of a value
// that the list cannot hold whole: a field of the side `letter`, or of the
// file saved to `dump_name`.
std::string cut_value_echo(const list::cut_value& cut, char letter, const std::string& dump_name);

// A QD block's CRC that differs from the block's (0000, as some releases
// store on the disk info block, among them); nothing where it holds.
std::string crc_echo(const std::optional<disk::crc_check>& crc);

// A block that runs past the end of the image (of `image_size` bytes):
// how many of its bytes read as 0xFF; nothing for a whole block.
std::string cut_block_echo(std::int64_t image_size, std::int64_t bytes_past_end);

// The byte after the side's file numbered `k`: a hidden file's header
// block starts there, or the side's files end (also where a file there
// would end past `side_end`, the image offset where the side ends).
std::string look_out_echo(const disk::side& side, std::size_t k, std::int64_t side_end);

// Where the side's counted files end before their count, and how many of
// them it holds.
std::string missing_files_echo(const disk::side& side);

// The block's code where it is not the block's own, on a line after the
// block's echo: of `codes`, the side's, the one of that block (a file's
// data block by the file's place); nothing where it holds its own. The
// split reads the fields by their places all the same.
std::string code_echo(const std::vector<disk::wrong_code>& codes, const disk::side& side, char letter,
                      disk::block_kind block, std::optional<std::size_t> file);

}  // namespace carve
