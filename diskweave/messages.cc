/*
 * Holds the wording of what the merge says when it stops, warns or leaves something out. Functions
 * that return a stop wrap finished text for the caller to hand on; those that return a plain
 * string word a notice. Nothing is printed here. Shared helpers give one-line errors their frame,
 * turn a file system's cause into a second line, and make a disk file's name readable.
 */
#include "diskweave/messages.h"

#include "diskweave/exceptions_list.h"
#include "platform/path_rules.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace weave {

namespace {

// Adds the prefix and the line end, so its callers pass bare sentences. Messages of several lines
// are put together by hand, as they need line ends of their own.
stop error(const std::string& text) { return {"ERROR! " + text + "\n"}; }

}  // namespace

stop cannot_open(const std::string& name) { return {"Error opening " + name + ".\n Correct spelling?\n"}; }

namespace {

// The line that names what the system said of an output, `otherwise`
// where it said nothing that names a cause.
std::string cause_line(files::cause why, const std::string& name, const char* otherwise) {
  // Each answer starts with a blank and ends its own line, so it can be appended directly to a
  // finished first line.
  switch (why) {
    case files::cause::no_space:
      return " Not enough disk space?\n";
    case files::cause::name_too_long: {
      const std::size_t longest = file_names::longest_part(name);
      // Two limits can be broken. If no single part of the path is too long, the path as a whole
      // must be, and its full length is given; otherwise the longest part is given with the limit
      // for one name.
      if (longest <= file_names::longest_name_part) {
        return text::format(" The name is longer than the file system takes (%zu bytes in one path).\n", name.size());
      }
      return text::format(" The name is longer than the file system takes (%zu bytes in one name, %zu at most).\n",
                          longest, file_names::longest_name_part);
    }
    case files::cause::write_protected:
      return " Is its folder write-protected?\n";
    case files::cause::in_use:
      return " Is it open in another program?\n";
    case files::cause::folder_changed:
      return " Another program changed its folder while the new file was written; " + name + " is as it was.\n";
    // Causes without a wording of their own fall back on the caller's guess, which differs between
    // opening and writing.
    default:
      return otherwise;
  }
}

}  // namespace

stop cannot_create(const std::string& name, files::cause why) {
  // The fallback asks about spelling because here the name itself may be at fault; cannot_write
  // below asks about disk space.
  return {"Error opening " + name + ".\n" + cause_line(why, name, " Spelling? Write-protected?\n")};
}

// `why` is appended as it is, so it has to bring its own line end.
stop name_too_long(const std::string& name, const std::string& why) { return {"Error opening " + name + ".\n" + why}; }

stop cannot_write(const std::string& name, files::cause why) {
  return {"ERROR! Cannot write " + name + ".\n" + cause_line(why, name, " Not enough disk space?\n")};
}

std::string folder_not_flushed(const std::string& name) {
  // A warning and not a stop: the file already has its name, and what is uncertain is whether the
  // rename would outlast a crash.
  return "WARNING! " + name + " is in place, but its folder could not be flushed:\n"
         " the rename may not be on disk yet.\n";
}

stop list_fault(const list::fault& wrong) {
  // The copy has an end marked by a NUL, which c_str() below hands to %s.
  const std::string list_name(list::file_name);
  const auto line = static_cast<long long>(wrong.line);
  // The first three kinds concern the list as a whole and give no line number; the others name the
  // line at fault.
  switch (wrong.what) {
    case list::fault::kind::ends_early:
      return {"ERROR! " + list_name + " ends too early.\n Is the list complete?\n"};
    case list::fault::kind::unfinished:
      return {"ERROR! " + list_name + " is not finished: its side count is 0.\n"
              " Was the split that wrote it stopped?\n"};
    case list::fault::kind::other_line_ends:
      return {"ERROR! The lines of " + list_name + " do not end in CR LF.\n"
              " An editor may have changed them; the merger reads the list by position.\n"};
    case list::fault::kind::line_end:
      return {text::format("ERROR! Line %lld of %s does not end in CR LF where it should.\n", line, list_name.c_str()) +
              " An editor may have changed it; the merger reads the list by position.\n"};
    case list::fault::kind::short_line:
      // Tells how many bytes are missing, with the singular for one: "is 1 byte short".
      return {text::format("ERROR! Line %lld of %s is %lld byte%s short.\n", line, list_name.c_str(),
                           static_cast<long long>(wrong.bytes_short), wrong.bytes_short == 1 ? "" : "s") +
              " An editor may have removed blanks at its end; the merger reads the list by position.\n"};
    case list::fault::kind::no_record:
      return {text::format("ERROR! Line %lld of %s is neither a file record nor the side's trailer.\n", line,
                           list_name.c_str())};
  }
  // Reached just by a kind that has no case above, so that the function still returns a message.
  return error(list_name + " cannot be read.");
}

stop invalid_hex(std::string_view field, std::int64_t line) {
  // The field is cut at its first NUL, so padding does not get into the message; without a NUL,
  // find gives npos and the whole field is shown.
  return {"ERROR! Invalid hex string " + std::string(field.substr(0, field.find('\0'))) + " read!\n" +
          text::format(" It stands on line %lld of %s.\n", static_cast<long long>(line), list::file_name.data())};
}

stop byte_groups(std::int64_t line, int groups, int belong) {
  return error(text::format("Line %lld of %s holds %d byte groups where %d belong.", static_cast<long long>(line),
                            list::file_name.data(), groups, belong));
}

// "!." is the message's fixed ending, odd on purpose.
stop dump_file_missing(const std::string& name) { return error("Cannot open file " + name + "!."); }

stop dump_file_unreadable(const std::string& name) {
  // Builds on the message for a missing file, so both begin with the same line and this one adds
  // the reason below it.
  return {dump_file_missing(name).message + " The file is there but cannot be read.\n"};
}

stop dump_file_too_long(const std::string& name, int most) {
  // The name is joined on outside the format string, so a percent sign in it is not taken as a
  // conversion.
  return error(name + text::format(" is longer than %d bytes, the most a disk file can hold.", most));
}

stop does_not_fit(const std::string& name, char side_letter, int side_size, std::int64_t would_take,
                  const std::vector<file_growth>& grown) {
  // Gives both the side's size and what the files would need, so the reader can work out the
  // excess.
  std::string message = "ERROR! " + name + " does not fit on side " + side_letter +
                        text::format(": a side holds %d bytes.\n The side's files would take %lld bytes.\n",
                                     side_size, static_cast<long long>(would_take));
  // Points to the likely culprits, one line each, such as " 03.dka grew by 104 bytes since the
  // split."; an empty list adds nothing.
  for (const file_growth& file : grown) {
    message += text::format(" %s grew by %lld byte%s since the split.\n", file.name.c_str(),
                            static_cast<long long>(file.bytes), file.bytes == 1 ? "" : "s");
  }
  return {message};
}

std::string hidden_file_left_out(const std::string& name, std::uint8_t number, char side_letter) {
  // The number is shown as in dump names, two capital hex digits: 10 becomes 0A.
  return text::format("There is no dump file %s: the hidden file %02X of side %c is left out.\n", name.c_str(), number,
                      side_letter);
}

std::string hidden_file_unnumbered(std::string_view digits, std::int64_t line) {
  // The digits could not be read as a number, so they are quoted as text up to the first NUL. The
  // temporary string lives until the call ends, which keeps its c_str() valid.
  return text::format("The hidden file on line %lld of %s is left out: its number %s is no hex number.\n",
                      static_cast<long long>(line), list::file_name.data(),
                      std::string(digits.substr(0, digits.find('\0'))).c_str());
}

std::string sides_left_out(int counted, const std::vector<char>& letters) {
  std::string named;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    // Puts "and" before the last letter and commas before the others: b, c and d.
    if (i > 0) named += i + 1 == letters.size() ? " and " : ", ";
    named += letters[i];
  }
  // Two numbers steer the grammar: `counted` the first half and the letters left out the second.
  // With 1 counted and b and c left out, it reads "says 1 side; the list holds 2 more after it:
  // sides b and c are left out".
  const bool one = letters.size() == 1;
  return text::format("WARNING! %s says %d side%s; the list holds %zu more after %s: %s %s %s left out.\n",
                      list::sides_key.data(), counted, counted == 1 ? "" : "s", letters.size(),
                      counted == 1 ? "it" : "them", one ? "side" : "sides", named.c_str(), one ? "is" : "are");
}

stop image_would_replace(const std::string& name, const char* what_it_is) {
  return {"ERROR! The new image cannot be named " + name + ":\n it would replace " + what_it_is + ".\n"};
}

stop entry_stop(const exception_entry& e) {
  const char* list_name = file_names::exceptions_file_name;
  // The fault is dereferenced unchecked, so the entry passed in must have one.
  switch (*e.fault) {
    case entry_fault::no_line_end:
      // Placed by its byte offset, as the image name is not known to be complete here; the same
      // goes for a name that is too long.
      return error(
          text::format("%s: the entry at byte %zu has no line end after its image name.", list_name, e.start));
    case entry_fault::line_ends:
      return error(std::string("The lines of ") + list_name + " do not end in CR LF.");
    case entry_fault::name_too_long:
      return error(text::format("%s: the image name at byte %zu is longer than %zu characters.", list_name, e.start,
                                max_source_name_length));
    case entry_fault::tab:
      return error("The entry for " + e.source + " holds a tab; its columns are blanks.");
    case entry_fault::width:
      return error("The dump field of the entry for " + e.source + " is not " + std::to_string(dump_field_width) +
                   " columns wide.");
    case entry_fault::cut_short:
      // Leaves the switch for the message at the end, which also serves a fault without a case.
      break;
  }
  return error(std::string(list_name) + " ends inside the entry for " + e.source + ".");
}

stop dump_field_misnamed(const std::string& source, const std::string& name) {
  return {"ERROR! The dump field of the entry for " + source + " names no dump file: " + name +
          ".\n Dump files are named like 0A.dkb.\n"};
}

stop dump_field_not_plain(const std::string& name) {
  // The brackets show where the name begins and ends, so blanks at either end can be seen.
  return error("[" + name + "] is not the name of a file in the current folder.");
}

stop dump_field_replaces(const std::string& name, const char* what_it_is) {
  return error("[" + name + "] would replace " + what_it_is + ".");
}

stop dump_field_replaces_image(const std::string& name) {
  return error("[" + name + "] would replace an image that " + file_names::exceptions_file_name + " reads.");
}

stop not_a_side(char side_letter, const std::string& source) {
  // The std::string is needed: adding a char to a bare literal would move the pointer and not
  // append the letter.
  return error(std::string("Side ") + side_letter + " is not a side of " + source + ".");
}

stop source_no_disk(const std::string& source) { return error(source + " holds no disk side."); }

namespace {

// A disk file's name as a terminal shows it: a NUL as \0, any other byte
// that is no printable ASCII character as \x and two hex digits, and a
// backslash doubled.
std::string shown_name(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20 without
    // this; as unsigned they also print as two digits, 0xe9 as \xe9.
    const auto byte = static_cast<unsigned char>(c);
    // Tested before the range below, which would otherwise show a NUL as \x00.
    if (byte == 0) {
      shown += "\\0";
    } else if (byte == '\\') {
      // Doubling keeps the output unambiguous: a name that really holds a backslash and a 0 is
      // shown differently from one that holds a NUL.
      shown += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      shown += text::format("\\x%02x", byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

stop file_not_on_side(std::string_view file_name, char side_letter, const std::string& source,
                      const std::vector<std::string>& padded_otherwise) {
  std::string message =
      "ERROR! File " + shown_name(file_name) + " is not on Side " + side_letter + " of " + source + ".\n";
  // Near misses: names on the side that match except for their padding. One line each shows the
  // form the entry should have used.
  for (const std::string& name : padded_otherwise) {
    // The length of 2 is needed, because a view made from the bare literal would end at its
    // leading NUL and hold no characters to look for.
    const std::size_t end = name.find_last_not_of(std::string_view("\0 ", 2));
    // Everything after the last character that is neither NUL nor blank is padding; a name of
    // nothing else is padding throughout. For MAIN and four NULs, `end` is 3 and the padding is
    // those four bytes.
    const std::string_view padding = std::string_view(name).substr(end == std::string::npos ? 0 : end + 1);
    const bool nuls = padding.find('\0') != std::string_view::npos;
    const bool blanks = padding.find(' ') != std::string_view::npos;
    // Names the kind of padding found, both if they are mixed, since blanks at the end of a line
    // are hard to see.
    message += " Side " + std::string(1, side_letter) + " holds " + shown_name(name) + ", the same name padded with " +
               (nuls && blanks ? "NUL bytes and blanks" : nuls ? "NUL bytes" : "blanks") + ".\n";
  }
  return {message};
}

stop original_missing(const std::string& name) {
  return {"ERROR! Cannot open " + name + ", the image to compare with.\n Correct spelling?\n"};
}

stop original_is_no_file(const std::string& name, files::file_kind kind) {
  // Says what stands under that name, as the path exists but can't be read as an image; other
  // kinds get the general wording.
  switch (kind) {
    case files::file_kind::folder:
      return error(name + ", the image to compare with, is a folder.");
    case files::file_kind::fifo:
      return error(name + ", the image to compare with, is a FIFO (a named pipe), not a file.");
    case files::file_kind::device:
      return error(name + ", the image to compare with, is a device, not a file.");
    default:
      return error(name + ", the image to compare with, is not a file.");
  }
}

stop original_unreadable(const std::string& name) {
  return {"ERROR! Cannot read " + name + ", the image to compare with.\n Is it readable?\n"};
}

stop original_too_large(const std::string& name) {
  // The limit is given in sides and taken from the shared constant, so the text follows if that
  // changes.
  return error(name + ", the image to compare with, is larger than an image of " + std::to_string(disk::max_sides) +
               " sides.");
}

stop original_no_disk(const std::string& name) {
  return error(name + ", the image to compare with, holds no disk: no side begins with a disk information block.");
}

stop would_replace_original(const std::string& what, const std::string& name, const std::string& original) {
  // `what` is put after "The", so it has to be a bare noun such as "patch".
  return {"ERROR! The " + what + " cannot be named " + name + ":\n it would replace " + original +
          ", the image it is compared with.\n"};
}

stop patch_would_replace(const std::string& name, const char* what_it_is) {
  return {"ERROR! The patch cannot be named " + name + ":\n it would replace " + what_it_is + ".\n"};
}

stop patch_not_written(const std::string& image, const std::string& patch, files::cause why) {
  // Says first that the image is written, so a failed patch is not mistaken for a failed merge;
  // the cause is looked up for the patch's name, not the image's.
  return {"ERROR! " + image + " is written; its patch " + patch + " is not:\n" +
          cause_line(why, patch, " Not enough disk space?\n")};
}

}  // namespace weave
