#include "diskcarve/check_run.h"

#include <optional>

#include "check/catalogue.h"
#include "check/finding_lines.h"
#include "check/findings.h"
#include "platform/exit_status.h"
#include "platform/path_rules.h"
#include "shared/disk_layout.h"
#include "shared/disk_model.h"

namespace carve {

namespace {

int status_of(std::span<const check::finding> found) {
  const auto most = check::worst(found);
  if (most == check::severity::error) return exit_status::failed;
  if (most == check::severity::warning) return exit_status::warnings;
  return exit_status::ok;
}

}  // namespace

int check(files::file_system& fs, console::console& con, const std::vector<std::string>& images, bool json) {
  int status = exit_status::ok;
  // Each image's document is written as it is made: the run holds one
  // image at a time, however many it is given.
  for (std::size_t k = 0; k < images.size(); ++k) {
    const std::string& name = images[k];
    // As the split reads it: no more than the largest image, a larger file
    // reading as one byte more.
    const std::optional<bytes> data = fs.read(name, disk::largest_image);
    std::optional<disk::image> model;
    std::vector<check::finding> found;
    if (data) {
      model = disk::decode(*data, disk::splitter_sees_image_header(disk::byte_view(*data).at(0)));
      // A file larger than a list's sides is read no further: its size is
      // told as the file has it.
      if (data->size() > disk::largest_image) {
        model->size = static_cast<std::int64_t>(fs.size_of(name).value_or(data->size()));
      }
      found = check::findings_of(*model, path_rules::this_system);
    } else {
      found.push_back(check::cannot_read("the image cannot be opened or read"));
    }
    const disk::image* read = model ? &*model : nullptr;
    const int image_status = status_of(found);
    status = exit_status::worse(status, image_status);
    const std::span<const std::uint8_t> bytes_read = data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>();
    if (json) {
      // Several images' documents are an array's.
      const bool in_array = images.size() > 1;
      if (in_array) con.print(k == 0 ? "[\n  " : ",\n  ");
      check::write_catalogue(name, read, bytes_read, found, image_status, in_array ? 1 : 0,
                             [&](const std::string& text) { con.print(text); });
      con.print(!in_array ? "\n" : k + 1 == images.size() ? "\n]\n" : "");
      continue;
    }
    std::string lines;
    for (const check::finding& f : found) lines += check::finding_line(name, read, f);
    con.print(lines + check::summary_line(name, read, bytes_read, found));
  }
  return status;
}

}  // namespace carve
