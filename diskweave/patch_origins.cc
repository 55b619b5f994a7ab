#include "diskweave/patch_origins.h"

#include <algorithm>
#include <unordered_map>

#include "diskweave/file_match.h"

namespace weave {

namespace {

// A file's data, told by their size and their ends; files of one key are
// compared whole.
std::uint64_t content_key(std::span<const std::uint8_t> data) {
  std::uint64_t h = data.size();
  const std::size_t ends = std::min<std::size_t>(data.size(), 32);
  for (std::size_t i = 0; i < ends; ++i) h = h * 0x100000001b3 ^ data[i];
  for (std::size_t i = data.size() - ends; i < data.size(); ++i) h = h * 0x100000001b3 ^ data[i];
  return h;
}

class origins {
 public:
  origins(const disk::image& original, const disk::image& built, disk::image_form form)
      : original_(original), old_form_(disk::side_form_of(original.form)), new_form_(disk::side_form_of(form)) {
    // Three a side, two a file, at most.
    std::size_t most = 0;
    for (const disk::side& s : built.sides) most += 3 + 2 * s.files.size();
    list_.reserve(most);
  }

  void side(const disk::side& old_side, const disk::side& new_side, std::int64_t start) {
    const std::int64_t old_start = old_side.start;
    block(start, old_start, disk::disk_info_block_size);
    block(start + new_form_.file_amount_block(), old_start + old_form_.file_amount_block(),
          disk::file_amount_block_size);
    const side_match match = match_files(old_side, new_side);
    std::int64_t at = start + new_form_.first_file_header();
    for (std::size_t f = 0; f < new_side.files.size(); ++f) {
      const disk::disk_file& file = new_side.files[f];
      const auto size = static_cast<std::int64_t>(file.contents().size());
      const disk::disk_file* matched = match.original_of[f] ? &old_side.files[*match.original_of[f]] : nullptr;
      // A file that holds what another file of the original held, on any
      // side, came from that one: moved, or its data swapped with another's.
      if (!matched || !std::ranges::equal(matched->contents(), file.contents())) {
        if (const disk::disk_file* same = same_data(file.contents())) matched = same;
      }
      if (matched) {
        const disk::disk_file& old_file = *matched;
        const auto old_size = static_cast<std::int64_t>(old_file.contents().size());
        block(at, old_file.at, disk::file_header_block_size);
        add({at + new_form_.file_data_block(), 1 + size + new_form_.crc_size,
             old_file.at + old_form_.file_data_block(), 1 + old_size + old_form_.crc_size});
      }
      at += new_form_.file_bytes(size);
    }
    // The rest and the zero fill, from the original's.
    add({at, start + new_form_.size - at, old_side.files_end, old_start + old_form_.size - old_side.files_end});
  }

  // Empties the list, so it is called once, after the last side.
  std::vector<bps::origin> done() { return std::move(list_); }

 private:
  // The original's first file that holds these data, looking at a few of
  // those that look alike.
  const disk::disk_file* same_data(std::span<const std::uint8_t> data) {
    constexpr int most_compared = 8;
    if (by_content_.empty()) {
      for (const disk::side& s : original_.sides) {
        for (const disk::disk_file& f : s.files) by_content_.emplace(content_key(f.contents()), &f);
      }
    }
    const auto [first, last] = by_content_.equal_range(content_key(data));
    int compared = 0;
    for (auto it = first; it != last && compared < most_compared; ++it, ++compared) {
      if (std::ranges::equal(it->second->contents(), data)) return it->second;
    }
    return nullptr;
  }

  // A block and its CRC, where the form has one.
  void block(std::int64_t at, std::int64_t old_at, std::int64_t size) {
    add({at, size + new_form_.crc_size, old_at, size + old_form_.crc_size});
  }

  void add(const bps::origin& o) {
    if (o.target_length > 0 && o.source_length > 0) list_.push_back(o);
  }

  const disk::image& original_;
  disk::side_form old_form_;
  disk::side_form new_form_;
  std::vector<bps::origin> list_;
  std::unordered_multimap<std::uint64_t, const disk::disk_file*> by_content_;
};

}  // namespace

std::vector<bps::origin> patch_origins(const disk::image& original, const disk::image& built, disk::image_form form) {
  origins o(original, built, form);
  const disk::side_form sides = disk::side_form_of(form);
  const bool header = form == disk::image_form::with_header;
  const std::size_t both = std::min(original.sides.size(), built.sides.size());
  for (std::size_t s = 0; s < both; ++s) {
    o.side(original.sides[s], built.sides[s], sides.side_start(static_cast<int>(s), header));
  }
  return o.done();
}

}  // namespace weave
