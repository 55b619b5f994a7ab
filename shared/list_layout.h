// filelist.txt: a fixed-position record file. The splitter writes every
// field at the position given here and the merger reads it from there,
// never by its key, so these numbers are the contract between the two.
#pragma once

#include <string_view>

namespace list {

inline constexpr std::string_view file_name = "filelist.txt";
inline constexpr std::string_view line_end = "\r\n";
inline constexpr char carriage_return = '\r';

// A line of a record: where its text starts and where its CR LF stands.
// Text that would reach the CR is cut there.
struct line {
  int start;
  int end;
};

// Sides line.
inline constexpr std::string_view sides_key = "[SIDES] ";
inline constexpr line sides_line{0, 8};
inline constexpr int side_count = 7;
inline constexpr int sides_line_length = 10;

// Header line, present when the image had an image header.
inline constexpr std::string_view header_key = "HEADER";
inline constexpr int header_line_start = 10;
inline constexpr line header_line{0, 6};
inline constexpr char header_mark = 'H';
inline constexpr int header_line_length = 8;

// Side record, positions from its start.
namespace side_record {
inline constexpr int length = 202;
inline constexpr line maker_line{0, 9};
inline constexpr int maker = 7;
inline constexpr line disk_name_line{11, 15};
inline constexpr int disk_name = 11;
inline constexpr line version_line{17, 29};
inline constexpr int version = 26;
inline constexpr line side_line{31, 38};
inline constexpr int side_number = 37;
inline constexpr line disk_line{40, 47};
inline constexpr int disk_number = 46;
inline constexpr line error_9_line{49, 61};
inline constexpr int error_9 = 58;
inline constexpr line error_10_line{63, 76};
inline constexpr int error_10 = 73;
inline constexpr line boot_line{78, 86};
inline constexpr int boot_file = 84;
inline constexpr line unknown_5_line{88, 109};
inline constexpr int unknown_5 = 94;
inline constexpr int unknown_5_group = 3;  // two digits and a separator
inline constexpr line release_line{111, 126};
inline constexpr line created_line{128, 143};
inline constexpr line unknown_19_line{145, 189};
inline constexpr line files_line{191, 200};

// The merger reads everything after the unknown 5 line at a distance from
// that line's CR, so a line with more or fewer groups still reads right.
inline constexpr int release_after_cr = 120 - unknown_5_line.end;
inline constexpr int created_after_cr = 137 - unknown_5_line.end;
inline constexpr int unknown_19_after_cr = 151 - unknown_5_line.end;
inline constexpr int file_count_after_cr = 198 - unknown_5_line.end;
inline constexpr int files_cr_after_cr = files_line.end - unknown_5_line.end;

inline constexpr std::string_view maker_key = "[MAKER]";
inline constexpr std::string_view version_key = "[VERSION]";
inline constexpr std::string_view side_key = "[SIDE]";
inline constexpr std::string_view disk_key = "[DISK]";
inline constexpr std::string_view error_9_key = "[ERROR 9]";
inline constexpr std::string_view error_10_key = "[ERROR 10]";
inline constexpr std::string_view boot_key = "[BOOT]";
inline constexpr std::string_view unknown_key = "[????]";
inline constexpr std::string_view release_key = "[RELEASE]";
inline constexpr std::string_view created_key = "[CREATED]";
inline constexpr std::string_view files_key = "[FILES]";
}  // namespace side_record

// File record, positions from its start; one line.
namespace file_record {
inline constexpr int length = 55;
inline constexpr line record_line{0, 53};
inline constexpr std::string_view key = "[FILE]";
inline constexpr int file_number = 6;
inline constexpr int file_id = 13;
inline constexpr int file_name = 16;
inline constexpr int ram_address = 30;
inline constexpr int size = 41;
inline constexpr int type = 52;
}  // namespace file_record

// Side trailer: the tally line, then an empty line.
namespace side_trailer {
inline constexpr int length = 34;
inline constexpr line tally_line{0, 30};
inline constexpr line empty_line{32, 32};
inline constexpr const char* tally_format = "[DISK SPACE USED] %02x (%05i)";
}  // namespace side_trailer

// From the CR that ends a side's last line read, past that line end and
// the side trailer, to the next side record.
inline constexpr int next_side_after_cr = 2 + side_trailer::length;
// From the CR that ends a line to the start of the record after it.
inline constexpr int next_record_after_cr = 2;

}  // namespace list
