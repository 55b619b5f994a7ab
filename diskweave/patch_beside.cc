/*
 * Makes the BPS patch of a new image and puts it on disk in two steps, one on each side of the
 * image's rename. The first step builds the patch, writes it to a new file and clears the older
 * one away; the second renames it and words the console line. Fields carry the work between them:
 * the open file, the folder's lock, and a view of the image's bytes, which the caller must keep
 * alive until the second step returns.
 */
#include "diskweave/patch_beside.h"

#include "diskweave/bps_actions.h"
#include "diskweave/output.h"
#include "platform/path_rules.h"
#include "shared/crc32.h"

namespace weave {

namespace {

// Whether `patch` is a BPS patch whose target is `image`.
bool is_patch_of(const std::optional<bytes>& patch, const std::optional<bytes>& image) {
  if (!patch || !image) return false;
  const std::optional<std::uint32_t> target = bps::target_crc_of(*patch);
  return target && *target == crc::crc32(*image);
}

}  // namespace

std::optional<stop> patch_beside::prepare(const disk::image& built, disk::image_form form,
                                          std::span<const std::uint8_t> image, const runs::read_set& read) {
  name_ = patch_name(output_);
  image_ = image;
  form_ = form;
  // Two runs that write one image's patch put them in place one after the other.
  lock_.emplace(fs_, con_, file_names::split_path(name_).folder);
  patch_ = patch_to(original_, built, form, image);
  std::optional<stop> why;
  file_ = open_replacing(fs_, name_, why);
  if (!file_) return why;
  const auto older = file_->identity();
  // Checked before the removal below, which would otherwise delete a file that the merge reads.
  if (older && read.which(older) != runs::file_read::none) {
    file_->abandon();
    return patch_would_replace(name_, runs::what_it_is(read.which(older)));
  }
  const bool written = file_->write(patch_.data);
  if (!file_->ready() || !written) return cannot_write(name_, file_->failure());
  // With no older file there is nothing to remove, and replaces_another_ keeps its false.
  if (!older) return std::nullopt;
  // The older patch goes before the image changes: none stands beside it
  // that was made for another image.
  const std::string target = fs_.calls().target(name_);
  // Compared now, while both older files still stand: the removal below takes one and the image's
  // rename the other.
  replaces_another_ = !is_patch_of(fs_.read(target, disk::largest_image), fs_.read(output_, disk::largest_image));
  if (!fs_.remove(target)) {
    file_->abandon();
    return cannot_create(name_, files::cause::not_writable);
  }
  fs_.calls().flush_folder(target);
  return std::nullopt;
}

std::optional<stop> patch_beside::put_in_place(const runs::read_set& read, bool checking, std::string& line) {
  std::optional<stop> refused;
  // The name is checked again because it may have come to stand for another file since the first
  // step.
  const bool closed = file_ && file_->close([&](const std::optional<files::file_identity>& older) {
    const runs::file_read replaced = read.which(older);
    if (replaced != runs::file_read::none) refused = patch_would_replace(name_, runs::what_it_is(replaced));
    return !refused;
  });
  // Tested before closed, so that a refusal keeps its own message instead of being told as a
  // failed write.
  if (refused) return refused;
  if (!closed) return patch_not_written(output_, name_, file_ ? file_->failure() : files::cause::other);
  line = (file_->folder_unflushed() ? folder_not_flushed(name_) : "") +
         patch_line(original_, patch_, name_, image_, form_, output_, replaces_another_, checking);
  return std::nullopt;
}

}  // namespace weave
