// The blocks' codes against each block's own, and what the BIOS makes of
// a code it does not expect.
#include <algorithm>

#include "shared/disk_model.h"

namespace disk {

namespace {

// Indexed by the value of block_kind, so the order here must match the enum's; bios_error() leans
// on the same order, as the header block at index 2 gives 22 + 2 = 24.
constexpr std::uint8_t own_codes[] = {disk_info_block_code, file_amount_block_code, file_header_block_code,
                                      file_data_block_code};
// The BIOS's errors, each for the block it expected: 22 for the disk info
// block to 25 for a data block.
constexpr int first_bios_error = 22;

}  // namespace

std::uint8_t wrong_code::own() const { return own_codes[static_cast<int>(block)]; }

int wrong_code::bios_error() const { return first_bios_error + static_cast<int>(block); }

std::vector<wrong_code> wrong_codes(const image& model, std::size_t side_index) {
  const side& s = model.sides[side_index];
  const side_form form = side_form_of(model.form);
  std::vector<wrong_code> found;
  if (!s.holds_disk_info_text()) return found;
  // decode() reads a byte past the image's end as 0xFF, so without this test a block that was cut
  // off would count as one with a wrong code.
  const auto held = [&](std::int64_t at) { return at < model.size; };
  if (s.disk_info_code() != disk_info_block_code) {
    found.push_back({.block = block_kind::disk_info, .held = s.disk_info_code(), .at = s.start, .file = std::nullopt});
  }
  const std::int64_t amount_at = s.start + form.file_amount_block();
  if (held(amount_at) && s.file_amount_code() != file_amount_block_code) {
    found.push_back({.block = block_kind::file_amount, .held = s.file_amount_code(), .at = amount_at, .file = std::nullopt});
  }
  // Only data codes need a look: decode() takes in a file only where its header block's code
  // stands.
  for (std::size_t k = 0; k < s.files.size(); ++k) {
    const disk_file& f = s.files[k];
    const std::int64_t data_at = f.at + form.file_data_block();
    if (!held(data_at) || f.data_code == file_data_block_code) continue;
    found.push_back(
        {.block = block_kind::file_data, .held = f.data_code, .at = data_at, .file = k, .read_by_bios = !f.hidden});
  }
  // decode() sets this flag together with counted_file_missing_at and then looks for no hidden
  // files, so the optional holds a value and byte_at_files_end is the byte at that very position.
  if (s.counted_file_code_broken) {
    found.push_back({.block = block_kind::file_header, .held = s.byte_at_files_end, .at = *s.counted_file_missing_at, .file = std::nullopt});
  }
  return found;
}

bool side::holds_disk_info_text() const {
  // The comparison starts after byte 0, the block's code, so a side whose code is wrong still
  // passes and wrong_codes() can report it.
  return std::equal(nintendo_text.begin(), nintendo_text.end(), blocks.begin() + 1,
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

bool holds_a_disk_side(const image& model) {
  return std::any_of(model.sides.begin(), model.sides.end(), [](const side& s) { return s.holds_disk_info_text(); });
}

}  // namespace disk
