#include "diskweave/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "diskweave/files_read.h"
#include "diskweave/messages.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/text.h"

namespace weave {

namespace {


// Entry layout: the source line up to its CR, the CR's line feed, then the
// dump-file name field, a separator, the file name field, a line end.
inline constexpr std::size_t dump_field_width = 12;
inline constexpr std::size_t side_letter_column = 5;
inline constexpr std::size_t file_name_field_after_dump_field = dump_field_width + 1;
inline constexpr std::size_t line_end_width = 2;

struct entry {
  std::string source;
  std::string dump_name;
  std::uint8_t side_letter = 0;
  bytes file_name;
};

class prepass {
 public:
  prepass(files::file_system& fs, console::console& con, bytes list) : fs_(fs), con_(con), list_(std::move(list)) {}

  bool run() {
    con_.print("Exceptions list found!\n");
    while (!only_line_ends_left()) {
      if (!carry_out_next()) return false;
    }
    return true;
  }

 private:
  bool only_line_ends_left() const {
    return std::all_of(list_.begin() + static_cast<std::ptrdiff_t>(std::min(cursor_, list_.size())), list_.end(),
                       [](std::uint8_t b) { return b == '\r' || b == '\n'; });
  }

  bool fail(const std::string& message) {
    con_.print("ERROR! " + message + "\n");
    return false;
  }

  std::string text(std::size_t pos, std::size_t count) const { return std::string(as_text(list_, pos, count)); }

  bool carry_out_next() {
    const std::size_t start = cursor_;
    const auto cr = std::find(list_.begin() + static_cast<std::ptrdiff_t>(start), list_.end(), '\r');
    if (cr == list_.end()) {
      return fail(text::format("%s: the entry at byte %zu has no line end after its image name.",
                               exceptions_file_name, start));
    }
    entry e;
    e.source = file_names::name_from_text(text(start, static_cast<std::size_t>(cr - list_.begin()) - start));
    if (e.source.size() > console::max_answer_length) {
      return fail(text::format("%s: the image name at byte %zu is longer than %zu characters.", exceptions_file_name,
                               start, console::max_answer_length));
    }
    cursor_ = static_cast<std::size_t>(cr - list_.begin()) + line_end_width;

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

  bool cut_short(const entry& e) {
    return fail(std::string(exceptions_file_name) + " ends inside the entry for " + e.source + ".");
  }

  bool take(const entry& e) {
    if (!file_names::is_plain_file_name(e.dump_name)) {
      return fail("[" + e.dump_name + "] is not the name of a file in the current folder.");
    }
    if (const file_read list = file_replaced_by(fs_, e.dump_name, false); list != file_read::none) {
      return fail("[" + e.dump_name + "] would replace " + what_it_is(list) + ".");
    }
    const auto image_data = fs_.read(e.source);
    if (!image_data) {
      report_cannot_open(con_, e.source);
      return false;
    }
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
    auto dump = fs_.create(e.dump_name);
    if (!dump) {
      report_cannot_create(con_, e.dump_name);
      return false;
    }
    if (!files::finish(*dump, *data)) {
      report_cannot_write(con_, e.dump_name);
      return false;
    }
    return true;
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
};

}  // namespace

bool carry_out_exceptions(files::file_system& fs, console::console& con) {
  auto list = fs.read(exceptions_file_name);
  if (!list) return true;
  return prepass(fs, con, std::move(*list)).run();
}

}  // namespace weave
