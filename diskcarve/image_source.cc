#include "diskcarve/image_source.h"

#include "front_door/answers.h"
#include "shared/disk_layout.h"

namespace carve {

std::optional<std::string> read_image(files::file_system& fs, image_source& source) {
  // The name follows the dot with no blank: the text is fixed so, on
  // purpose (scripts match it).
  const std::string cannot_open = "Error opening file." + source.name + "\n";
  if (const auto too_long = console::too_long_line(source.path)) return cannot_open + *too_long;
  // Never more than the largest image: a larger file reads as one byte
  // more, which the side count then refuses.
  files::file_identity opened;
  std::optional<bytes> data = fs.read(source.path, disk::largest_image, &opened);
  if (!data) return "Error opening file." + source.name + source.read_as + "\n Correct spelling?\n";
  source.data = std::move(*data);
  source.identity = opened;
  return std::nullopt;
}

std::optional<std::string> image_may_be_split(files::file_system& fs, const image_source& source) {
  runs::file_read replaced = runs::file_replaced_by(fs, source.path);
  // The split writes the list, dump files and rest files, never the
  // exceptions list.
  const auto written = [](runs::file_read what) {
    return what == runs::file_read::file_list || what == runs::file_read::dump_file ||
           what == runs::file_read::rest_file;
  };
  if (!written(replaced)) replaced = runs::folder_file_of(fs, *source.identity);
  if (!written(replaced)) return std::nullopt;
  return image_replaced(source, replaced);
}

std::string image_replaced(const image_source& source, runs::file_read what) {
  return "ERROR! " + source.name + " cannot be split in this folder:\n" +
         std::string(" the split would replace it with ") + runs::what_it_is(what) + ".\n";
}

}  // namespace carve
