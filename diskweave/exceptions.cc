#include "diskweave/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskweave/exceptions_list.h"
#include "diskweave/messages.h"
#include "diskweave/output.h"
#include "front_door/files_read.h"
#include "shared/disk_layout.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace weave {

namespace {

using runs::file_read;
using runs::file_replaced_by;
using runs::what_it_is;

class prepass {
 public:
  prepass(files::file_system& fs, console::console& con, const exceptions_list& list,
          files::file_identity list_identity)
      : fs_(fs), con_(con), list_(list), list_identity_(list_identity) {}

  bool run() {
    if (list_.misnamed) {
      con_.print("ERROR! The dump field of the entry for " + list_.misnamed->source +
                 " names no dump file: " + list_.misnamed->name + ".\n");
      con_.print(" Dump files are named like 0A.dkb.\n");
      return false;
    }
    for (const exception_entry& e : list_.entries) {
      if (e.dump) {
        con_.print("[" + e.dump->name + "]\n");
        con_.print(std::string("Side:") + static_cast<char>(e.dump->side_letter) + "\n");
      }
      if (e.fault) return fail(fault_text(e));
      if (!take(e, *e.dump)) return false;
    }
    return true;
  }

 private:
  bool fail(const std::string& message) {
    con_.print("ERROR! " + message + "\n");
    return false;
  }

  static std::string fault_text(const exception_entry& e) {
    switch (*e.fault) {
      case entry_fault::no_line_end:
        return text::format("%s: the entry at byte %zu has no line end after its image name.", exceptions_file_name,
                            e.start);
      case entry_fault::line_ends:
        return std::string("The lines of ") + exceptions_file_name + " do not end in CR LF.";
      case entry_fault::name_too_long:
        return text::format("%s: the image name at byte %zu is longer than %zu characters.", exceptions_file_name,
                            e.start, console::max_answer_length);
      case entry_fault::tab:
        return "The entry for " + e.source + " holds a tab; its columns are blanks.";
      case entry_fault::width:
        return "The dump field of the entry for " + e.source + " is not " + std::to_string(dump_field_width) +
               " columns wide.";
      case entry_fault::cut_short:
        break;
    }
    return std::string(exceptions_file_name) + " ends inside the entry for " + e.source + ".";
  }

  // A dump field never names a file that the exceptions list reads: the
  // lists, as `list` found them, or an image of its entries, as
  // `is_source` tells.
  template <typename is_source>
  bool apart_from_read(const std::string& name, file_read list, is_source source_named) {
    if (list != file_read::none) return fail("[" + name + "] would replace " + what_it_is(list) + ".");
    for (const std::string& source : list_.images) {
      if (source_named(source)) {
        return fail("[" + name + "] would replace an image that " + exceptions_file_name + " reads.");
      }
    }
    return true;
  }

  bool take(const exception_entry& e, const dump_field& dump) {
    if (!file_names::is_plain_file_name(dump.name)) {
      return fail("[" + dump.name + "] is not the name of a file in the current folder.");
    }
    if (!apart_from_read(dump.name, file_replaced_by(fs_, dump.name, false),
                         [&](const std::string& source) { return runs::same_file(fs_, dump.name, source); })) {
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
    const std::string side_name = std::string("Side ") + static_cast<char>(dump.side_letter);
    if (dump.side_letter < 'a') return fail(side_name + " is not a side of " + e.source + ".");
    const bool has_header = disk::prepass_sees_image_header(image.at(0));
    const disk::side_form form = disk::form_of(image, has_header);
    const std::int64_t start = form.side_start(dump.side_letter - 'a', has_header);
    if (start >= image.size()) return fail(side_name + " is not a side of " + e.source + ".");

    const auto data = find_file(image, form, start, e.file_name);
    if (!data) {
      return fail("File " + std::string(e.file_name.begin(), e.file_name.end()) + " is not on " + side_name + " of " +
                  e.source + ".");
    }
    return write_dump_file(dump.name, *data);
  }

  // Unless the name now stands for a file that the list reads.
  bool write_dump_file(const std::string& name, const bytes& data) {
    file_read list_read = file_read::none;
    bool image = false;
    return write_replacing(
        fs_, con_, name, data,
        [&](const std::optional<files::file_identity>& older) {
          if (!older) return true;
          if (older == list_identity_) list_read = file_read::exceptions_list;
          if (older == fs_.identity(std::string(list::file_name))) list_read = file_read::file_list;
          image = std::find(images_read_.begin(), images_read_.end(), *older) != images_read_.end() ||
                  std::any_of(list_.images.begin(), list_.images.end(),
                              [&](const std::string& source) { return fs_.identity(source) == older; });
          return list_read == file_read::none && !image;
        },
        [&] { apart_from_read(name, list_read, [&](const std::string&) { return image; }); });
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
  const exceptions_list& list_;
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
  con.print("Exceptions list found!\n");
  return prepass(fs, con, read_exceptions_list(*list), opened).run();
}

}  // namespace weave
