#include "diskweave/bps_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "diskweave/bps_actions.h"
#include "diskweave/source_index.h"
#include "shared/crc32.h"

namespace bps {

namespace {

// Repeats of the bytes just made, up to this period back, are copies of
// the target.
constexpr std::int64_t longest_period = 8;
// What a copy must save, against writing its bytes out, to be taken.
constexpr std::int64_t least_gain = 2;
// A copy that saves this much is taken without looking one byte further.
constexpr std::int64_t lazy_enough = 256;

std::int64_t size_of(std::span<const std::uint8_t> s) { return static_cast<std::int64_t>(s.size()); }

// How many bytes from a and b on are equal, at most `most`.
std::int64_t equal_forward(const std::uint8_t* a, const std::uint8_t* b, std::int64_t most) {
  std::int64_t n = 0;
  for (; n + 8 <= most; n += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) break;
  }
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

class search {
 public:
  search(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target, const std::vector<origin>& origins)
      : source_(source), target_(target), origins_(origins), actions_(target, size_of(source)) {}

  patch run() {
    const std::int64_t end = size_of(target_);
    std::int64_t pos = 0;
    std::int64_t waiting = 0;  // the first byte not yet made by an action
    while (pos < end) {
      if (pos == waiting) {
        const std::int64_t going_on = open_goes_on(pos);
        if (going_on > 0) {
          const action& open = actions_.open();
          actions_.add({open.kind, open.kind == action_kind::source_read ? pos : open.from + open.length, going_on});
          pos += going_on;
          waiting = pos;
          continue;
        }
      }
      std::optional<action> copy = best_copy(pos, waiting);
      if (!copy) {
        ++pos;
        continue;
      }
      // A copy that starts one byte later and saves more than that byte
      // costs is taken instead.
      std::int64_t start = best_start_;
      if (const std::int64_t gain = best_gain_; gain < lazy_enough && pos + 1 < end) {
        if (std::optional<action> later = best_copy(pos + 1, waiting); later && best_gain_ > gain + 1) {
          copy = later;
          start = best_start_;
        }
      }
      write_out(waiting, start);
      actions_.add(*copy);
      pos = start + copy->length;
      waiting = pos;
    }
    write_out(waiting, end);
    patch p;
    p.source_crc = crc::crc32(source_);
    p.target_crc = crc::crc32(target_);
    p.data = actions_.finish(p.source_crc, p.target_crc);
    return p;
  }

 private:
  // How far the open copy goes on from `pos` with the target.
  std::int64_t open_goes_on(std::int64_t pos) const {
    const action& open = actions_.open();
    if (open.length == 0) return 0;
    switch (open.kind) {
      case action_kind::source_read:
        return source_equal(pos, pos);
      case action_kind::source_copy:
        return source_equal(pos, open.from + open.length);
      case action_kind::target_copy:
        return equal_forward(&target_[index(pos)], &target_[index(open.from + open.length)], size_of(target_) - pos);
      case action_kind::target_read:
        return 0;
    }
    return 0;
  }

  std::int64_t source_equal(std::int64_t pos, std::int64_t from) const {
    if (from < 0 || from >= size_of(source_)) return 0;
    return equal_forward(&target_[index(pos)], &source_[index(from)],
                         std::min(size_of(target_) - pos, size_of(source_) - from));
  }

  // The copy at `pos` that saves the most, found where the last copy
  // ended, at the same offset, in the origin that holds `pos`, in the
  // bytes just made, and in the whole source; reaching back over the
  // bytes waiting from `waiting` on to best_start_.
  std::optional<action> best_copy(std::int64_t pos, std::int64_t waiting) {
    best_ = std::nullopt;
    best_gain_ = least_gain - 1;
    consider_source(pos, waiting, actions_.source_next());
    consider_source(pos, waiting, pos);
    if (const origin* o = origin_at(pos)) {
      consider_source(pos, waiting, o->source + (pos - o->target));
      consider_source(pos, waiting, o->source + o->source_length - (o->target + o->target_length - pos));
      if (const stretch_index* dense = index_of(*o); dense && pos + stretch_index::gram <= size_of(target_)) {
        found_.clear();
        dense->lookup(&target_[index(pos)], found_);
        for (const std::int64_t from : found_) consider_source(pos, waiting, from);
      }
    }
    for (std::int64_t period = 1; period <= longest_period && period <= pos; ++period) {
      const std::int64_t length =
          equal_forward(&target_[index(pos)], &target_[index(pos - period)], size_of(target_) - pos);
      consider({action_kind::target_copy, pos - period, length}, 0, pos, waiting);
    }
    // The whole source, once the bytes waiting fill a window of its index:
    // the copy found reaches back over them.
    if (pos - waiting >= sampled_index::window && pos + sampled_index::window <= size_of(target_)) {
      found_.clear();
      whole().lookup(window_hash(pos), &target_[index(pos)], found_);
      for (const std::int64_t from : found_) consider_source(pos, waiting, from);
    }
    return best_;
  }

  void consider_source(std::int64_t pos, std::int64_t waiting, std::int64_t from) {
    if (from < 0 || from >= size_of(source_)) return;
    const std::int64_t length = source_equal(pos, from);
    if (length == 0) return;
    std::int64_t back = 0;
    while (pos - back > waiting && from - back > 0 && target_[index(pos - back - 1)] == source_[index(from - back - 1)]) {
      ++back;
    }
    const action_kind kind = from == pos ? action_kind::source_read : action_kind::source_copy;
    consider({kind, from - back, length + back}, back, pos, waiting);
  }

  void consider(const action& a, std::int64_t back, std::int64_t pos, std::int64_t waiting) {
    if (a.length == 0) return;
    // Bytes left waiting before the copy are written out in an action of
    // their own.
    const std::int64_t start = pos - back;
    const bool after_waiting = start > waiting;
    const std::int64_t gain = a.length - actions_.cost(a, after_waiting) - (after_waiting ? 1 : 0);
    if (gain > best_gain_) {
      best_gain_ = gain;
      best_ = a;
      best_start_ = start;
    }
  }

  void write_out(std::int64_t from, std::int64_t to) {
    if (to > from) actions_.add({action_kind::target_read, from, to - from});
  }

  const origin* origin_at(std::int64_t pos) {
    while (next_origin_ < origins_.size() &&
           origins_[next_origin_].target + origins_[next_origin_].target_length <= pos) {
      ++next_origin_;
    }
    if (next_origin_ == origins_.size() || origins_[next_origin_].target > pos) return nullptr;
    return &origins_[next_origin_];
  }

  // The index of the origin's source stretch, made when first asked for.
  const stretch_index* index_of(const origin& o) {
    const std::int64_t from = std::clamp<std::int64_t>(o.source, 0, size_of(source_));
    const std::int64_t to = std::clamp<std::int64_t>(o.source + o.source_length, from, size_of(source_));
    if (to - from < 2 * stretch_index::gram) return nullptr;
    if (!dense_ || dense_->from() != from || dense_->to() != to) dense_.emplace(source_, from, to);
    return &*dense_;
  }

  const sampled_index& whole() {
    if (!whole_) whole_.emplace(source_);
    return *whole_;
  }

  // The hash of the window at `pos`, rolled on from the last one asked for.
  std::uint64_t window_hash(std::int64_t pos) {
    if (hashed_at_ >= 0 && pos == hashed_at_ + 1) {
      hash_ = whole().rolled(hash_, target_[index(hashed_at_)], target_[index(hashed_at_ + sampled_index::window)]);
    } else {
      hash_ = sampled_index::hash(&target_[index(pos)]);
    }
    hashed_at_ = pos;
    return hash_;
  }

  static std::size_t index(std::int64_t pos) { return static_cast<std::size_t>(pos); }

  std::span<const std::uint8_t> source_;
  std::span<const std::uint8_t> target_;
  const std::vector<origin>& origins_;
  action_list actions_;
  std::size_t next_origin_ = 0;
  std::optional<stretch_index> dense_;
  std::optional<sampled_index> whole_;
  std::vector<std::int64_t> found_;
  std::int64_t hashed_at_ = -1;
  std::uint64_t hash_ = 0;
  std::optional<action> best_;
  std::int64_t best_gain_ = 0;
  std::int64_t best_start_ = 0;
};

}  // namespace

patch make_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                 const std::vector<origin>& origins) {
  return search(source, target, origins).run();
}

}  // namespace bps
