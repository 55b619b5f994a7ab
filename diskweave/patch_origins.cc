/*
 * Lists, for each side that both disks have, which stretches of the new image stood where in the
 * original. patch_origins() works out where each new side starts and hands both sides to an
 * origins object, which walks the new side's blocks in order and collects target, source and
 * length in one list; done() gives that list away at the end. Targets are counted in the new
 * image's form, sources in the original's. Bytes are not compared here, save where a file's size
 * changed, so an edited byte can lie inside a listed stretch.
 */
#include "diskweave/patch_origins.h"

#include <algorithm>

#include "diskweave/file_match.h"

namespace weave {

namespace {

class origins {
 public:
  origins(const disk::image& original, disk::image_form form)
      : old_form_(disk::side_form_of(original.form)),
        new_form_(disk::side_form_of(form)),
        // A block's CRC stands where it stood only when both images have them.
        crcs_kept_(old_form_.has_crcs() && new_form_.has_crcs()) {}

  void side(const disk::side& old_side, const disk::side& new_side, std::int64_t start) {
    add(start, old_side.start, disk::disk_info_block_size + kept_crc());
    add(start + new_form_.file_amount_block(), old_side.start + old_form_.file_amount_block(),
        disk::file_amount_block_size + kept_crc());
    const side_match match = match_files(old_side, new_side);
    std::int64_t at = start + new_form_.first_file_header();
    for (std::size_t f = 0; f < new_side.files.size(); ++f) {
      const auto& file = new_side.files[f];
      const auto size = static_cast<std::int64_t>(file.data.size());
      // A file with no match gets no origin, but `at` still moves past it, or every file after it
      // would get a wrong target.
      if (const auto o = match.original_of[f]) file_blocks(old_side.files[*o], file, at);
      at += new_form_.file_bytes(size);
    }
    const std::int64_t old_rest = old_side.files_end;
    const auto rest = static_cast<std::int64_t>(new_side.rest.size());
    add(at, old_rest, std::min<std::int64_t>(rest, static_cast<std::int64_t>(old_side.rest.size())));
    // The zero fill, from the original's, which follows its rest.
    const std::int64_t fill = at + rest;
    const std::int64_t old_fill = old_rest + static_cast<std::int64_t>(old_side.rest.size());
    // Each fill is what is left of its side; a side full to its last byte leaves 0, and add()
    // drops that.
    add(fill, old_fill, std::min(start + new_form_.size - fill, old_side.start + old_form_.size - old_fill));
  }

  // Empties the list, so it is called once, after the last side.
  std::vector<bps::origin> done() { return std::move(list_); }

 private:
  int kept_crc() const { return crcs_kept_ ? crc::size : 0; }

  void add(std::int64_t target, std::int64_t source, std::int64_t length) {
    if (length > 0) list_.push_back({target, source, length});
  }

  // The header block, then the data block: whole when its size is kept,
  // else the data's common start and common end.
  void file_blocks(const disk::disk_file& old_file, const disk::disk_file& file, std::int64_t at) {
    // The header block's CRC covers the size field, so it is taken along only when the size stays
    // the same.
    add(at, old_file.at, disk::file_header_block_size + (crcs_kept_ && old_file.size_field() == file.data.size()
                                                             ? crc::size
                                                             : 0));
    const std::int64_t block = at + new_form_.file_data_block();
    const std::int64_t old_block = old_file.at + old_form_.file_data_block();
    const bytes& old_data = old_file.data;
    const bytes& data = file.data;
    if (old_data.size() == data.size()) {
      add(block, old_block, 1 + static_cast<std::int64_t>(data.size()) + kept_crc());
      return;
    }
    const std::size_t shorter = std::min(old_data.size(), data.size());
    const std::size_t head =
        static_cast<std::size_t>(std::mismatch(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(shorter),
                                               old_data.begin())
                                     .first -
                                 data.begin());
    // Stopping at shorter - head keeps the two ends from overlapping in either file: from abcd to
    // abXcd, head is 2 and tail is 2.
    std::size_t tail = 0;
    while (tail < shorter - head && data[data.size() - 1 - tail] == old_data[old_data.size() - 1 - tail]) ++tail;
    // The 1 is the byte that stands before the data in its block. The CRC is left out, since the
    // data changed.
    add(block, old_block, 1 + static_cast<std::int64_t>(head));
    add(block + 1 + static_cast<std::int64_t>(data.size() - tail),
        old_block + 1 + static_cast<std::int64_t>(old_data.size() - tail), static_cast<std::int64_t>(tail));
  }

  disk::side_form old_form_;
  disk::side_form new_form_;
  bool crcs_kept_;
  std::vector<bps::origin> list_;
};

}  // namespace

std::vector<bps::origin> patch_origins(const disk::image& original, const disk::image& built, disk::image_form form) {
  origins o(original, form);
  const disk::side_form sides = disk::side_form_of(form);
  const bool header = form == disk::image_form::with_header;
  const std::size_t both = std::min(original.sides.size(), built.sides.size());
  for (std::size_t s = 0; s < both; ++s) {
    o.side(original.sides[s], built.sides[s], sides.side_start(static_cast<int>(s), header));
  }
  return o.done();
}

}  // namespace weave
