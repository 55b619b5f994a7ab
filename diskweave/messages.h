// Why a merge stops, as values: each stop is worded here, where every
// message of the merger and of its exceptions list stands, and printed
// once, where the run ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_platform.h"
#include "shared/list_view.h"

namespace weave {

// A merge that stops: the lines that say why.
struct stop {
  std::string message;
};

// A file that the merge reads and cannot open.
stop cannot_open(const std::string& name);
// An output that cannot be opened (a read-only file, a folder), with the
// cause that the system gave.
stop cannot_create(const std::string& name, files::cause why);
// A name that no file can have: the system's names are shorter, as the
// line that follows the name says.
stop name_too_long(const std::string& name, const std::string& why);
// An output that could not be written, flushed or put in place; the name
// holds what it held before.
stop cannot_write(const std::string& name, files::cause why);
// The warning of an output in place whose folder could not be flushed.
std::string folder_not_flushed(const std::string& name);
// What is wrong in the list where the merger reads it, with the line an
// editor shows.
stop list_fault(const list::fault& wrong);

// The list's values and the dump files.
// A field with a character that is no hex digit, on that line of the list.
stop invalid_hex(std::string_view field, std::int64_t line);
stop byte_groups(std::int64_t line, int groups, int belong);
stop dump_file_missing(const std::string& name);
// A dump or rest file that is there and cannot be read.
stop dump_file_unreadable(const std::string& name);
stop dump_file_too_long(const std::string& name, int most);
// A file of the side that is longer than its [SIZE] says.
struct file_growth {
  std::string name;
  std::int64_t bytes = 0;
};
// The files that grew, largest growth first, follow the side's bytes.
stop does_not_fit(const std::string& name, char side_letter, int side_size, std::int64_t would_take,
                  const std::vector<file_growth>& grown);
// The new image's name stands for a file that the merge reads.
stop image_would_replace(const std::string& name, const char* what_it_is);

// A hidden file's record whose dump file `name` is not there (no regular
// file of that name, a folder as much as nothing): the file is left out of
// the side.
std::string hidden_file_left_out(const std::string& name, std::uint8_t number, char side_letter);
// A hidden file's record on that line of the list whose file number is no
// hex number, so that no dump file is named by it.
std::string hidden_file_unnumbered(std::string_view digits, std::int64_t line);

// The warning of a list that holds whole sides after those its [SIDES]
// counts, `counted`; the sides by their letters.
std::string sides_left_out(int counted, const std::vector<char>& letters);

// The exceptions list's entries.
struct exception_entry;
stop entry_stop(const exception_entry& entry);
stop dump_field_misnamed(const std::string& source, const std::string& name);
stop dump_field_not_plain(const std::string& name);
stop dump_field_replaces(const std::string& name, const char* what_it_is);
stop dump_field_replaces_image(const std::string& name);
stop not_a_side(char side_letter, const std::string& source);
// An entry's image that is empty, or where no side begins with a disk
// information block.
stop source_no_disk(const std::string& source);
// The name as the entry gives it, and the names of the side that differ
// from it only in the padding after it (NUL bytes for blanks, or the other
// way round).
stop file_not_on_side(std::string_view file_name, char side_letter, const std::string& source,
                      const std::vector<std::string>& padded_otherwise);

// The image given with --from, which the new image is compared with.
stop original_missing(const std::string& name);
// A name that is there and no file: a folder, a FIFO, a device.
stop original_is_no_file(const std::string& name, files::file_kind kind);
stop original_unreadable(const std::string& name);
stop original_too_large(const std::string& name);
stop original_no_disk(const std::string& name);
// The new image, or its patch, would be written over the original.
stop would_replace_original(const std::string& what, const std::string& name, const std::string& original);
// The patch's name stands for a file that the merge reads.
stop patch_would_replace(const std::string& name, const char* what_it_is);
// The new image is in place, and its patch could not be put beside it.
stop patch_not_written(const std::string& image, const std::string& patch, files::cause why);

}  // namespace weave
