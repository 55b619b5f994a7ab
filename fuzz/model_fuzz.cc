// Any bytes, read as an image with and without an image header: the model
// written in each form and read back holds the same sides, files and rests,
// and is written the same again, wherever each side's blocks and rest fit
// in a side of that form.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "shared/disk_model.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A side that fills its room to the last byte, with no rest, is followed by
// the next side's first byte, which the reading takes for a file's header
// block when it is that code.
bool fits(const disk::image& model, const disk::side_form& form) {
  for (std::size_t k = 0; k < model.sides.size(); ++k) {
    const disk::side& s = model.sides[k];
    const std::int64_t end = disk::blocks_end(s, form) + static_cast<std::int64_t>(s.rest.size());
    if (end > form.size) return false;
    const bool next_begins_with_a_file =
        k + 1 < model.sides.size() && model.sides[k + 1].byte(0) == disk::file_header_block_code;
    if (end == form.size && s.rest.empty() && next_begins_with_a_file) return false;
  }
  return true;
}

// The form an image without a header is read in depends on its first
// side: a QD one is known by its file amount block's code after the disk
// info block's CRC, and a plain side with no file whose rest begins with
// that code may pass for one.
bool read_in_another_form(const disk::side& first, disk::image_form form) {
  if (form == disk::image_form::qd) return first.byte(disk::disk_info_block_size) != disk::file_amount_block_code;
  return form == disk::image_form::without_header && first.files.empty() && !first.rest.empty() &&
         first.rest[0] == disk::file_amount_block_code;
}

bool same_file(const disk::disk_file& a, const disk::disk_file& b) {
  return a.header == b.header && a.data == b.data && a.hidden == b.hidden;
}

// Every CRC of a QD side as written holds, whatever the side was read with.
bool crcs_hold(const disk::side& s) {
  const auto holds = [](const std::optional<disk::crc_check>& c) { return c && c->holds(); };
  if (!holds(s.disk_info_crc) || !holds(s.file_amount_crc)) return false;
  for (const disk::disk_file& f : s.files) {
    if (!holds(f.header_crc) || !holds(f.data_crc)) return false;
  }
  return true;
}

void write_and_read_back(const disk::image& model, disk::image_form form) {
  if (!fits(model, disk::side_form_of(form))) return;
  const bytes image = disk::encode(model, form);
  const disk::image again = disk::decode(image, form == disk::image_form::with_header);
  if (model.sides.empty()) {
    check(again.sides.empty());
    return;
  }
  if (again.form != form) {
    check(read_in_another_form(model.sides[0], form));
    return;
  }
  check(again.sides.size() == model.sides.size());
  for (std::size_t k = 0; k < model.sides.size(); ++k) {
    const disk::side& s = model.sides[k];
    const disk::side& t = again.sides[k];
    check(s.blocks == t.blocks && s.rest == t.rest && s.files.size() == t.files.size());
    for (std::size_t i = 0; i < s.files.size(); ++i) check(same_file(s.files[i], t.files[i]));
    if (form == disk::image_form::qd) check(crcs_hold(t));
  }
  check(disk::encode(again, form) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  for (const bool image_header : {false, true}) {
    const disk::image model = disk::decode(input, image_header);
    for (const auto form : {disk::image_form::with_header, disk::image_form::without_header, disk::image_form::qd}) {
      write_and_read_back(model, form);
    }
  }
  return 0;
}
