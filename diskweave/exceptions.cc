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
#include "shared/disk_model.h"
#include "shared/file_names.h"
#include "shared/list_layout.h"
#include "shared/text.h"

namespace weave {

namespace {

using runs::file_read;
using runs::file_replaced_by;
using runs::what_it_is;

// A name without the NUL bytes and blanks that pad it to its 8 bytes.
std::string_view unpadded(std::string_view name) {
  const std::size_t end = name.find_last_not_of(std::string_view("\0 ", 2));
  return name.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The names of the side's files that are the entry's name padded another
// way, each once.
std::vector<std::string> padded_otherwise(const std::vector<bytes>& on_side, std::span<const std::uint8_t> name) {
  const std::string_view wanted = unpadded(as_text(name));
  std::vector<std::string> names;
  for (const bytes& file_name : on_side) {
    const std::string held(as_text(file_name));
    if (unpadded(held) != wanted || std::find(names.begin(), names.end(), held) != names.end()) continue;
    names.push_back(held);
  }
  return names;
}

class prepass {
 public:
  prepass(files::file_system& fs, console::console& con, const exceptions_list& list,
          files::file_identity list_identity)
      : fs_(fs), con_(con), list_(list), list_identity_(list_identity) {}

  std::optional<stop> run() {
    if (list_.misnamed) return dump_field_misnamed(list_.misnamed->source, list_.misnamed->name);
    for (const exception_entry& e : list_.entries) {
      if (e.dump) {
        con_.print("[" + e.dump->name + "]\n");
        con_.print(std::string("Side:") + static_cast<char>(e.dump->side_letter) + "\n");
      }
      if (e.fault) return entry_stop(e);
      if (auto why = take(e, *e.dump)) return why;
    }
    return std::nullopt;
  }

 private:
  // A dump field never names a file that the exceptions list reads: the
  // lists, as `list` found them, or an image of its entries, as
  // `is_source` tells.
  template <typename is_source>
  std::optional<stop> apart_from_read(const std::string& name, file_read list, is_source source_named) {
    if (list != file_read::none) return dump_field_replaces(name, what_it_is(list));
    for (const std::string& source : list_.images) {
      if (source_named(source)) return dump_field_replaces_image(name);
    }
    return std::nullopt;
  }

  std::optional<stop> take(const exception_entry& e, const dump_field& dump) {
    if (!file_names::is_plain_file_name(dump.name)) return dump_field_not_plain(dump.name);
    if (auto why = apart_from_read(dump.name, file_replaced_by(fs_, dump.name, false), [&](const std::string& source) {
          return runs::same_file(fs_, dump.name, source);
        })) {
      return why;
    }
    // No more of an image than its sides can hold: a file past them is no
    // image's, and read no further.
    files::file_identity image_identity;
    auto image_data = fs_.read(e.source, disk::largest_image, &image_identity);
    if (image_data && image_data->size() > disk::largest_image) image_data->resize(disk::largest_image);
    if (!image_data) return cannot_open(e.source);
    images_read_.push_back(image_identity);
    const char letter = static_cast<char>(dump.side_letter);
    if (dump.side_letter < 'a') return not_a_side(letter, e.source);
    const bool has_header = disk::prepass_sees_image_header(disk::byte_view(*image_data).at(0));
    const disk::image image = disk::decode(*image_data, has_header);
    // A file where no side begins with a disk information block is no
    // image, however long: a text is not read for files.
    if (!disk::holds_a_disk_side(image)) return source_no_disk(e.source);
    const auto side = static_cast<std::size_t>(dump.side_letter - 'a');
    if (side >= image.sides.size()) return not_a_side(letter, e.source);

    const auto data = disk::find_file(*image_data, image, side, e.file_name);
    if (!data) {
      const auto padded = padded_otherwise(disk::file_names_on_side(*image_data, image, side), e.file_name);
      return file_not_on_side(as_text(e.file_name), letter, e.source, padded);
    }
    return write_dump_file(dump.name, *data);
  }

  // Unless the name now stands for a file that the list reads.
  std::optional<stop> write_dump_file(const std::string& name, const bytes& data) {
    std::string warning;
    auto why = write_replacing(fs_, name, data, [&](const std::optional<files::file_identity>& older) {
      if (!older) return std::optional<stop>{};
      file_read list_read = file_read::none;
      if (older == list_identity_) list_read = file_read::exceptions_list;
      if (older == fs_.identity(std::string(list::file_name))) list_read = file_read::file_list;
      const bool image = std::find(images_read_.begin(), images_read_.end(), *older) != images_read_.end() ||
                         std::any_of(list_.images.begin(), list_.images.end(),
                                     [&](const std::string& source) { return fs_.identity(source) == older; });
      return apart_from_read(name, list_read, [&](const std::string&) { return image; });
    }, warning);
    con_.print(warning);
    return why;
  }

  files::file_system& fs_;
  console::console& con_;
  const exceptions_list& list_;
  files::file_identity list_identity_;
  std::vector<files::file_identity> images_read_;  // as each was opened
};

}  // namespace

std::optional<stop> carry_out_exceptions(files::file_system& fs, console::console& con) {
  files::file_identity opened;
  auto list = fs.read(exceptions_file_name, files::no_limit, &opened);
  // A list that is there but cannot be read is no list left out.
  if (!list && fs.is_regular_file(exceptions_file_name)) return cannot_open(exceptions_file_name);
  if (!list) return std::nullopt;
  con.print("Exceptions list found!\n");
  return prepass(fs, con, read_exceptions_list(*list), opened).run();
}

}  // namespace weave
