// The actions of a BPS patch as they are written: each one joined to the
// one before it where it goes on from there, the numbers spelled as the
// format spells them, and what an action would cost, so that a search can
// weigh a copy against writing the bytes out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shared/bytes.h"

namespace bps {

enum class action_kind : std::uint64_t { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

// A stretch of the target made by one action: from the source at the same
// offset (source_read), from the source at `from` (source_copy), from the
// target at `from` (target_copy), or written out (target_read).
struct action {
  action_kind kind = action_kind::target_read;
  std::int64_t from = 0;
  std::int64_t length = 0;
};

class action_list {
 public:
  // The patch's head: the magic, both sizes, no metadata.
  action_list(std::span<const std::uint8_t> target, std::int64_t source_size);

  // The next `a.length` bytes of the target.
  void add(const action& a);
  // Bytes of the target made so far, the action still open included.
  std::int64_t made() const { return made_; }
  // The action still open, which the next one may go on with.
  const action& open() const { return open_; }
  // Where a source or a target copy that goes on reads next.
  std::int64_t source_next() const;
  std::int64_t target_next() const;
  // What adding `a` would put into the patch: nothing where it goes on
  // with the open action, else its number and its move; `after_others`
  // when other bytes are added before it, so that it goes on with none.
  std::int64_t cost(const action& a, bool after_others = false) const;

  // The patch: the actions, then the source's, the target's and its own CRC32s.
  bytes finish(std::uint32_t source_crc, std::uint32_t target_crc);

 private:
  bool goes_on(const action& a) const;
  void close();
  void number(std::uint64_t n);
  void signed_number(std::int64_t d);

  std::span<const std::uint8_t> target_;
  bytes out_;
  std::int64_t made_ = 0;
  std::int64_t source_at_ = 0;  // where the last source copy written ended
  std::int64_t target_at_ = 0;  // where the last target copy written ended
  action open_{action_kind::target_read, 0, 0};
};

// The CRC32 of the target that a patch written as above rebuilds, read
// from its footer; nothing where the bytes are no BPS patch.
std::optional<std::uint32_t> target_crc_of(std::span<const std::uint8_t> patch);

// Bytes that the number takes in a patch.
int number_size(std::uint64_t n);
int signed_number_size(std::int64_t d);

}  // namespace bps
