#include "diskweave/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskweave/messages.h"
#include "runs/files_read.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/text.h"
#include "platform/utf8.h"

namespace weave {

namespace {

using runs::file_read;
using runs::file_replaced_by;
using runs::what_it_is;

// Entry layout: the source line up to its CR, the CR's line feed, then the
// dump-file name field, a separator, the file name field, a line end.
inline constexpr std::size_t dump_field_width = 12;
inline constexpr std::size_t side_letter_column = 5;
inline constexpr std::size_t file_name_field_after_dump_field = dump_field_width + 1;
inline constexpr std::size_t line_end_width = 2;
// From the selection line's start to its line end.
inline constexpr std::size_t selection_line_length = file_name_field_after_dump_field + disk::file_name_length;

struct entry {
  std::string source;
  std::string dump_name;
  std::uint8_t side_letter = 0;
  bytes file_name;
};

class prepass {
 public:
  prepass(files::file_system& fs, console::console& con, bytes list, files::file_identity list_identity)
      : fs_(fs), con_(con), list_(std::move(list)), list_identity_(list_identity) {}

  bool run() {
    con_.print("Exceptions list found!\n");
    // Notepad may begin the list with a byte order mark; it is no part of
    // the first image's name.
    if (as_text(list_).starts_with(utf8::byte_order_mark)) cursor_ = utf8::byte_order_mark.size();
    sources_ = source_names(cursor_);
    if (!dump_fields_name_dump_files()) return false;
    while (!only_line_ends_left()) {
      if (!carry_out_next()) return false;
    }
    return true;
  }

 private:
  bool only_line_ends_left(std::size_t from) const {
    return std::all_of(list_.begin() + static_cast<std::ptrdiff_t>(std::min(from, list_.size())), list_.end(),
                       [](std::uint8_t b) { return b == '\r' || b == '\n'; });
  }
  bool only_line_ends_left() const { return only_line_ends_left(cursor_); }

  // The image names of the entries, from the first at `from` on, as far as
  // the entries stand in their places: the images that no entry's dump file
  // may replace, later entries' included.
  std::vector<std::string> source_names(std::size_t from) const {
    std::vector<std::string> names;
    while (!only_line_ends_left(from)) {
      const auto cr = std::find(list_.begin() + static_cast<std::ptrdiff_t>(from), list_.end(), '\r');
      if (cr == list_.end()) break;
      const auto at = static_cast<std::size_t>(cr - list_.begin());
      names.push_back(files::name_from_text(text(from, at - from)));
      from = at + line_end_width + selection_line_length + line_end_width;
    }
    return names;
  }

  // Every entry's dump field names a dump file, checked before the first
  // entry writes one: a field that names an image, a list or a name the
  // merge never reads would be written all the same. The entries are
  // looked at as far as they stand in their places; one that does not is
  // reported when its turn comes.
  bool dump_fields_name_dump_files() const {
    for (std::size_t from = cursor_; !only_line_ends_left(from);) {
      const auto cr = std::find(list_.begin() + static_cast<std::ptrdiff_t>(from), list_.end(), '\r');
      if (cr == list_.end()) return true;
      const auto at = static_cast<std::size_t>(cr - list_.begin());
      const std::size_t field_at = at + line_end_width;
      const std::size_t end = field_at + selection_line_length;
      if (!crlf_at(at) || !(crlf_at(end) || end == list_.size()) || holds_tab(field_at, end)) return true;
      const std::string field = text(field_at, dump_field_width);
      const std::string name = field.substr(0, field.find(' ', 1));
      if (!file_names::is_dump_file_name(name)) {
        const std::string source = files::name_from_text(text(from, at - from));
        con_.print("ERROR! The dump field of the entry for " + source + " names no dump file: " + name + ".\n");
        con_.print(" Dump files are named like 0A.dkb.\n");
        return false;
      }
      from = end + line_end_width;
    }
    return true;
  }

  bool fail(const std::string& message) {
    con_.print("ERROR! " + message + "\n");
    return false;
  }

  std::string text(std::size_t pos, std::size_t count) const { return std::string(as_text(list_, pos, count)); }

  bool carry_out_next() {
    const std::size_t start = cursor_;
    const auto line_end = std::find_if(list_.begin() + static_cast<std::ptrdiff_t>(start), list_.end(),
                                       [](std::uint8_t b) { return b == '\r' || b == '\n'; });
    if (line_end == list_.end()) {
      return fail(text::format("%s: the entry at byte %zu has no line end after its image name.",
                               exceptions_file_name, start));
    }
    const auto cr = static_cast<std::size_t>(line_end - list_.begin());
    // A line feed alone, or a carriage return that another byte follows: an
    // editor wrote other line ends, and no field would stand in its place.
    if (list_[cr] != '\r' || (cr + 1 < list_.size() && list_[cr + 1] != '\n')) return fail_line_ends();
    entry e;
    e.source = files::name_from_text(text(start, cr - start));
    if (!console::answer_fits(e.source)) {
      return fail(text::format("%s: the image name at byte %zu is longer than %zu characters.", exceptions_file_name,
                               start, console::max_answer_length));
    }
    cursor_ = cr + line_end_width;
    if (!selection_line_in_place(e)) return false;

    if (cursor_ + dump_field_width > list_.size()) return cut_short(e);
    const std::string field = text(cursor_, dump_field_width);
    e.dump_name = field.substr(0, field.find(' ', 1));
    e.side_letter = static_cast<std::uint8_t>(field[side_letter_column]);
    con_.print("[" + e.dump_name + "]\n");
    con_.print(std::string("Side:") + static_cast<char>(e.side_letter) + "\n");
    cursor_ += file_name_field_after_dump_field;

    if (cursor_ + disk::file_name_length > list_.size()) return cut_short(e);
    e.file_name = bytes(list_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                        list_.begin() + static_cast<std::ptrdiff_t>(cursor_ + disk::file_name_length));
    cursor_ += disk::file_name_length + line_end_width;
    return take(e);
  }

  bool fail_line_ends() {
    return fail(std::string("The lines of ") + exceptions_file_name + " do not end in CR LF.");
  }

  bool holds_tab(std::size_t from, std::size_t to) const {
    for (std::size_t at = from; at < std::min(to, list_.size()); ++at) {
      if (list_[at] == '\t') return true;
    }
    return false;
  }

  bool crlf_at(std::size_t at) const { return at + 1 < list_.size() && list_[at] == '\r' && list_[at + 1] == '\n'; }

  // The selection line's shape, before its fields are taken. The file name
  // field may hold any byte, CR, LF and tab included, so the line is judged
  // by where its line end stands, never by what its name holds:
  // - a tab in the dump field or the separator is refused: a tab stands
  //   where blanks belong;
  // - a CR LF right after the file name field, or the list's end there
  //   (the last entry without its line end), is the line in its place;
  // - else the line is too short when a CR LF stands before that place
  //   (in the dump field, or in the name field, which the line then cannot
  //   fill), and too long when another byte stands there; a tab in the line
  //   before the misplaced end is reported as the tab it is;
  // - a lone LF or CR in that place is a line end of another editor's;
  // - a list that ends before that place, with no CR LF after the line's
  //   start, is cut short, as the fields then report.
  // False, with its message printed, when the line is not in its place.
  bool selection_line_in_place(const entry& e) {
    const std::size_t from = cursor_;
    const std::size_t end = from + selection_line_length;
    const std::string tab = "The entry for " + e.source + " holds a tab; its columns are blanks.";
    const std::string width = "The dump field of the entry for " + e.source + " is not " +
                              std::to_string(dump_field_width) + " columns wide.";
    if (holds_tab(from, from + file_name_field_after_dump_field)) return fail(tab);
    if (crlf_at(end)) return true;
    std::optional<std::size_t> early;
    for (std::size_t at = from; at < end && at + 1 < list_.size(); ++at) {
      if (crlf_at(at)) {
        early = at;
        break;
      }
    }
    if (!early && end == list_.size()) return true;
    if (holds_tab(from, early.value_or(end))) return fail(tab);
    if (early) return fail(width);
    if (end > list_.size()) return true;
    if (list_[end] == '\n' || list_[end] == '\r') return fail_line_ends();
    return fail(width);
  }

  // A dump field never names a file that the exceptions list reads: the
  // lists, as `list` found them, or an image of its entries, as
  // `is_source` tells.
  template <typename is_source>
  bool apart_from_read(const std::string& name, file_read list, is_source source_named) {
    if (list != file_read::none) return fail("[" + name + "] would replace " + what_it_is(list) + ".");
    for (const std::string& source : sources_) {
      if (source_named(source)) {
        return fail("[" + name + "] would replace an image that " + exceptions_file_name + " reads.");
      }
    }
    return true;
  }

  bool cut_short(const entry& e) {
    return fail(std::string(exceptions_file_name) + " ends inside the entry for " + e.source + ".");
  }

  bool take(const entry& e) {
    if (!file_names::is_plain_file_name(e.dump_name)) {
      return fail("[" + e.dump_name + "] is not the name of a file in the current folder.");
    }
    if (!apart_from_read(e.dump_name, file_replaced_by(fs_, e.dump_name, false),
                         [&](const std::string& source) { return runs::same_file(fs_, e.dump_name, source); })) {
      return false;
    }
    // No more of an image than its sides can hold: a file past them is no
    // image's, and read no further.
    files::file_identity image_identity;
    auto image_data = fs_.read(e.source, disk::largest_image, &image_identity);
    if (image_data && image_data->size() > disk::largest_image) image_data->resize(disk::largest_image);
    if (!image_data) {
      report_cannot_open(con_, e.source);
      return false;
    }
    images_read_.push_back(image_identity);
    const disk::byte_view image(*image_data);
    const std::string side_name = std::string("Side ") + static_cast<char>(e.side_letter);
    if (e.side_letter < 'a') return fail(side_name + " is not a side of " + e.source + ".");
    const bool has_header = disk::prepass_sees_image_header(image.at(0));
    const disk::side_form form = disk::form_of(image, has_header);
    const std::int64_t start = form.side_start(e.side_letter - 'a', has_header);
    if (start >= image.size()) return fail(side_name + " is not a side of " + e.source + ".");

    const auto data = find_file(image, form, start, e.file_name);
    if (!data) {
      return fail("File " + std::string(e.file_name.begin(), e.file_name.end()) + " is not on " + side_name + " of " +
                  e.source + ".");
    }
    return write_dump_file(e.dump_name, *data);
  }

  // The dump file goes to a new file that replaces the name once it is on
  // disk, unless the name now stands for a file that the list reads.
  bool write_dump_file(const std::string& name, const bytes& data) {
    files::open_refusal why = files::open_refusal::not_writable;
    auto dump = fs_.replace(name, why);
    if (!dump) {
      if (why == files::open_refusal::folder_refused) {
        report_folder_refused(con_, name);
      } else {
        report_cannot_create(con_, name);
      }
      return false;
    }
    file_read list_read = file_read::none;
    bool image = false;
    const bool written = dump->write(data);
    const bool closed = dump->close([&](const std::optional<files::file_identity>& older) {
      if (!older) return true;
      if (older == list_identity_) list_read = file_read::exceptions_list;
      if (older == fs_.identity(std::string(list::file_name))) list_read = file_read::file_list;
      image = std::find(images_read_.begin(), images_read_.end(), *older) != images_read_.end() ||
              std::any_of(sources_.begin(), sources_.end(),
                          [&](const std::string& source) { return fs_.identity(source) == older; });
      return list_read == file_read::none && !image;
    });
    if (!apart_from_read(name, list_read, [&](const std::string&) { return image; })) return false;
    if (written && closed) return true;
    report_cannot_write(con_, name);
    return false;
  }

  // The data of the first file of that name on the side, walking from file
  // header to file header until the side or the image ends.
  static std::optional<bytes> find_file(const disk::byte_view& image, const disk::side_form& form,
                                        std::int64_t side_start, const bytes& name) {
    const std::int64_t end = std::min<std::int64_t>(side_start + form.size, image.size());
    for (std::int64_t header = side_start + form.first_file_header(); header < end;) {
      const std::int64_t size = image.le16(header + disk::file_size);
      if (image.run(header + disk::file_name, disk::file_name_length) == name) {
        return image.run(header + form.file_data(), size);
      }
      header += form.file_bytes(size);
    }
    return std::nullopt;
  }

  files::file_system& fs_;
  console::console& con_;
  bytes list_;
  std::size_t cursor_ = 0;
  std::vector<std::string> sources_;
  files::file_identity list_identity_;
  std::vector<files::file_identity> images_read_;  // as each was opened
};

}  // namespace

bool carry_out_exceptions(files::file_system& fs, console::console& con) {
  files::file_identity opened;
  auto list = fs.read(exceptions_file_name, files::no_limit, &opened);
  // A list that is there but cannot be read is no list left out.
  if (!list && fs.is_regular_file(exceptions_file_name)) {
    report_cannot_open(con, exceptions_file_name);
    return false;
  }
  if (!list) return true;
  return prepass(fs, con, std::move(*list), opened).run();
}

}  // namespace weave
