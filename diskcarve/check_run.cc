/*
 * Judges disk images one at a time and reports on each. An image is read, decoded into a model and
 * passed on for its findings; a failed read becomes a finding of its own, so the status, the text
 * and the JSON all come out of one path. Text is printed image by image, while JSON is gathered
 * and printed once after the loop.
 */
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
  nlohmann::ordered_json documents = nlohmann::ordered_json::array();
  for (const std::string& name : images) {
    // As the split reads it: no more than the largest image, a larger file
    // reading as one byte more.
    const std::optional<bytes> data = fs.read(name, disk::largest_image);
    std::optional<disk::image> model;
    std::vector<check::finding> found;
    if (data) {
      model = disk::decode(*data, disk::splitter_sees_image_header(disk::byte_view(*data).at(0)));
      found = check::findings_of(*model, path_rules::this_system);
    } else {
      found.push_back(check::cannot_read("the image cannot be opened or read"));
    }
    // Null when the read failed; otherwise it points into model, which lives until this turn of
    // the loop ends.
    const disk::image* read = model ? &*model : nullptr;
    const int image_status = status_of(found);
    status = exit_status::worse(status, image_status);
    if (json) {
      documents.push_back(check::catalogue(name, read, found, image_status));
      continue;
    }
    std::string lines;
    for (const check::finding& f : found) lines += check::finding_line(name, read, f);
    con.print(lines + check::summary_line(name, read, found));
  }
  // One image gives its bare object; two or more give an array, and none gives an empty array.
  if (json) con.print(check::json_text(images.size() == 1 ? documents.front() : documents));
  return status;
}

}  // namespace carve
