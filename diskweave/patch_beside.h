// The patch of a merge with --from, beside its image. Its bytes go to a new
// file of its own, flushed, before the image is put in place; the older
// patch of its name is removed, and the removal put on disk, before the
// image's rename; the new patch is renamed over its name after it. All of
// it under the lock of the folder they stand in: after a cut or two runs
// at once, a patch beside an image is that image's own, or there is none.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "diskweave/bps_writer.h"
#include "diskweave/from_original.h"
#include "diskweave/messages.h"
#include "front_door/files.h"
#include "front_door/files_read.h"
#include "front_door/folder_lock.h"
#include "platform/console.h"
#include "shared/disk_model.h"

namespace weave {

class patch_beside {
 public:
  patch_beside(files::file_system& fs, console::console& con, const original_image& original, std::string output)
      : fs_(fs), con_(con), original_(original), output_(std::move(output)) {}

  // Before the image's rename: the patch made and written, its older file
  // removed. A stop when it cannot be written, or would replace a file in
  // `read`: the image is then not put in place either.
  std::optional<stop> prepare(const disk::image& built, disk::image_form form, std::span<const std::uint8_t> image,
                              const runs::read_set& read);
  // After the image's rename: the patch in place, and the line that tells
  // it (what would be written, for a check).
  std::optional<stop> put_in_place(const runs::read_set& read, bool checking, std::string& line);

 private:
  files::file_system& fs_;
  console::console& con_;
  const original_image& original_;
  std::string output_;
  std::string name_;
  std::optional<runs::folder_lock> lock_;
  std::unique_ptr<files::output_file> file_;
  bps::patch patch_;
  std::span<const std::uint8_t> image_;
  disk::image_form form_ = disk::image_form::without_header;
  bool replaces_another_ = false;  // a patch of another image stood there
};

}  // namespace weave
