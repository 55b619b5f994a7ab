/*
 * Finds where given bytes stand in a source, through two hash tables that keep only a view of it,
 * so the source has to outlive them. One chains the positions of a stretch through two arrays; the
 * other puts samples of the whole source into slots by open addressing. For the second, a caller
 * hashes one window, rolls that hash on byte by byte and looks each one up. Both compare a
 * candidate with the source before they return it.
 */
#include "diskweave/source_index.h"

#include <algorithm>
#include <cstring>

namespace bps {

namespace {

constexpr std::uint64_t multiplier = 0x100000001b3;  // odd, with bits spread

std::uint32_t gram_value(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The high bits of a product spread every bit of the value.
std::uint32_t gram_hash(std::uint32_t value, int bits) { return (value * 0x9e3779b1u) >> (32 - bits); }

std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9;
  return h ^ h >> 29;
}

std::uint32_t table_size_for(std::uint64_t entries) {
  // The least size of 256 gives at least 8 hash bits, so gram_hash never shifts by 32, which C++
  // leaves undefined. 300 entries give 512 slots.
  std::uint32_t size = 256;
  while (size < entries && size < (1u << 30)) size <<= 1;
  return size;
}

}  // namespace

stretch_index::stretch_index(std::span<const std::uint8_t> source, std::int64_t from, std::int64_t to)
    : source_(source), from_(from), to_(std::max(from, to)) {
  const std::int64_t starts = std::max<std::int64_t>(0, to_ - from_ - gram + 1);
  const std::uint32_t size = table_size_for(static_cast<std::uint64_t>(starts));
  while ((1u << bits_) < size) ++bits_;
  head_.assign(size, -1);
  prev_.assign(static_cast<std::size_t>(starts), -1);
  for (std::int64_t i = 0; i < starts; ++i) {
    const std::uint32_t h = gram_hash(gram_value(source_.data() + from_ + i), bits_);
    prev_[static_cast<std::size_t>(i)] = head_[h];
    head_[h] = static_cast<std::int32_t>(i);
  }
}

void stretch_index::lookup(const std::uint8_t* bytes, std::vector<std::int64_t>& found) const {
  const std::uint32_t value = gram_value(bytes);
  int looked_at = 0;
  // Entries of other values in the same chain count too, so fewer matches than the limit may be
  // found though more exist.
  for (std::int32_t i = head_[gram_hash(value, bits_)]; i >= 0 && looked_at < most_looked_at;
       i = prev_[static_cast<std::size_t>(i)], ++looked_at) {
    if (gram_value(source_.data() + from_ + i) == value) found.push_back(from_ + i);
  }
}

sampled_index::sampled_index(std::span<const std::uint8_t> source) : source_(source) {
  for (int i = 1; i < window; ++i) out_factor_ *= multiplier;
  const auto size = static_cast<std::int64_t>(source.size());
  const std::int64_t samples = size >= window ? (size - window) / step + 1 : 0;
  // A third of the slots or more stay free, so that a probe soon meets one.
  const std::uint32_t slots = table_size_for(static_cast<std::uint64_t>(samples + samples / 2));
  mask_ = slots - 1;
  slots_.assign(slots, empty);
  // Samples are multiples of 64, so the low 24 bits of a slot are never all ones and no stored
  // slot equals empty.
  for (std::int64_t at = 0; at + window <= size && at < (std::int64_t{1} << position_bits); at += step) {
    const std::uint64_t h = mixed(hash(source.data() + at));
    for (int p = 0; p < probes; ++p) {
      std::uint32_t& slot = slots_[(h + static_cast<std::uint64_t>(p)) & mask_];
      if (slot == empty) {
        slot = tag_of(h) | static_cast<std::uint32_t>(at);
        break;
      }
    }
  }
}

std::uint64_t sampled_index::hash(const std::uint8_t* bytes) {
  std::uint64_t h = 0;
  for (int i = 0; i < window; ++i) h = h * multiplier + bytes[i];
  return h;
}

std::uint64_t sampled_index::rolled(std::uint64_t hash, std::uint8_t out, std::uint8_t in) const {
  // Unsigned arithmetic wraps modulo 2^64, so taking the oldest byte's term away is exact even
  // after an overflow.
  return (hash - out * out_factor_) * multiplier + in;
}

void sampled_index::lookup(std::uint64_t window_hash, const std::uint8_t* bytes,
                           std::vector<std::int64_t>& found) const {
  const std::uint64_t h = mixed(window_hash);
  const std::uint32_t tag = tag_of(h);
  for (int p = 0; p < probes; ++p) {
    const std::uint32_t slot = slots_[(h + static_cast<std::uint64_t>(p)) & mask_];
    // Insertion takes the first free slot and nothing is removed, so no match can lie past a free
    // one.
    if (slot == empty) return;
    if ((slot & ~position_mask) != tag) continue;
    const std::uint32_t at = slot & position_mask;
    if (std::memcmp(source_.data() + at, bytes, window) == 0) found.push_back(at);
  }
}

}  // namespace bps
