// Where a short stretch of bytes stands in the source of a patch: an
// index of every position of one stretch of it (a file's original), and
// one of positions taken at even steps over all of it. Both are hash
// tables of the stretch's first bytes, built in one pass, looked up in
// steps bounded by a constant.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace bps {

// Every position of source[from, to) at which `gram` bytes begin, by
// their value; the later positions first.
class stretch_index {
 public:
  static constexpr int gram = 4;
  // The most positions that a lookup returns.
  static constexpr int most_looked_at = 48;

  stretch_index(std::span<const std::uint8_t> source, std::int64_t from, std::int64_t to);

  std::int64_t from() const { return from_; }
  std::int64_t to() const { return to_; }
  // Positions in the stretch whose first `gram` bytes are those of
  // `bytes` (at least `gram` of them), at most most_looked_at, into
  // `found`.
  void lookup(const std::uint8_t* bytes, std::vector<std::int64_t>& found) const;

 private:
  std::span<const std::uint8_t> source_;
  std::int64_t from_;
  std::int64_t to_;
  int bits_ = 0;  // of a hash
  std::vector<std::int32_t> head_;  // by hash: the last position, -1 for none
  std::vector<std::int32_t> prev_;  // by position: the one before of the same hash
};

// Positions of the source every `step` bytes, by the `window` bytes
// that begin there; of equal windows, the first few. It takes a sixteenth
// of the source's size, or less.
class sampled_index {
 public:
  static constexpr int window = 32;
  static constexpr int step = 64;

  explicit sampled_index(std::span<const std::uint8_t> source);

  // The hash of `window` bytes, and that of the bytes one further on.
  static std::uint64_t hash(const std::uint8_t* bytes);
  std::uint64_t rolled(std::uint64_t hash, std::uint8_t out, std::uint8_t in) const;
  // Source positions whose window has this hash and these bytes.
  void lookup(std::uint64_t hash, const std::uint8_t* bytes, std::vector<std::int64_t>& found) const;

 private:
  static constexpr int probes = 8;
  // A slot holds a position of 24 bits, all that an image's take, and the
  // high byte of the window's hash, so that most lookups read no source.
  static constexpr int position_bits = 24;
  static constexpr std::uint32_t position_mask = (1u << position_bits) - 1;
  static constexpr std::uint32_t empty = 0xffffffff;
  static std::uint32_t tag_of(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 56) << position_bits;
  }

  std::span<const std::uint8_t> source_;
  std::uint64_t mask_ = 0;
  std::uint64_t out_factor_ = 1;  // the multiplier of the window's first byte
  std::vector<std::uint32_t> slots_;
};

}  // namespace bps
