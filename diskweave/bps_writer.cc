#include "diskweave/bps_writer.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "shared/crc32.h"

namespace bps {

namespace {

enum action_kind : std::uint64_t { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

constexpr std::string_view magic = "BPS1";
// Equal bytes fewer than this cost more as a copy than written out.
constexpr std::int64_t shortest_copy = 8;
// New bytes that repeat those up to longest_period before them, at least
// shortest_repeat of them, are a copy of the target.
constexpr std::int64_t longest_period = 8;
constexpr std::int64_t shortest_repeat = 8;

class writer {
 public:
  writer(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target)
      : source_(source), target_(target) {
    out_.assign(magic.begin(), magic.end());
    number(source.size());
    number(target.size());
    number(0);  // no metadata
  }

  // The target from `at` for `length` bytes, compared with the source from
  // `from` on: equal stretches are copied, the rest waits to be written
  // out. Past the source's end the bytes are new.
  void compared(std::int64_t at, std::int64_t from, std::int64_t length) {
    const std::int64_t end = at + std::clamp<std::int64_t>(size(source_) - from, 0, length);
    const std::int64_t shift = from - at;
    for (std::int64_t pos = at; pos < end;) {
      if (target_[index(pos)] != source_[index(pos + shift)]) {
        ++pos;
        continue;
      }
      std::int64_t equal_end = pos + 1;
      while (equal_end < end && target_[index(equal_end)] == source_[index(equal_end + shift)]) ++equal_end;
      if (equal_end - pos >= shortest_copy) {
        write_out(pos);
        copy(pos + shift, equal_end - pos);
      }
      pos = equal_end;
    }
  }

  patch finish() {
    write_out(size(target_));
    end_copy();
    patch p;
    p.source_crc = crc::crc32(source_);
    p.target_crc = crc::crc32(target_);
    le32(p.source_crc);
    le32(p.target_crc);
    le32(crc::crc32(out_));
    p.data = std::move(out_);
    return p;
  }

 private:
  struct repeat {
    std::int64_t from = 0;
    std::int64_t length = 0;
  };

  static std::int64_t size(std::span<const std::uint8_t> s) { return static_cast<std::int64_t>(s.size()); }
  static std::size_t index(std::int64_t pos) { return static_cast<std::size_t>(pos); }

  // Equal bytes of the source, from `from` on, at the target's next byte:
  // read in place where they stand at the same offset, else copied; one
  // action for a stretch that goes on where the last one ended.
  void copy(std::int64_t from, std::int64_t length) {
    const action_kind kind = from == written_ ? source_read : source_copy;
    if (pending_length_ > 0 && (kind != pending_kind_ || from != pending_from_ + pending_length_)) end_copy();
    if (pending_length_ == 0) {
      pending_kind_ = kind;
      pending_from_ = from;
    }
    pending_length_ += length;
    written_ += length;
  }

  void end_copy() {
    if (pending_length_ == 0) return;
    action(pending_kind_, pending_length_);
    if (pending_kind_ == source_copy) {
      signed_number(pending_from_ - source_at_);
      source_at_ = pending_from_ + pending_length_;
    }
    pending_length_ = 0;
  }

  // The target up to `end`, where no copy of the source took it: its
  // bytes, except where they repeat those just before them.
  void write_out(std::int64_t end) {
    if (end <= written_) return;
    end_copy();
    std::int64_t literal = written_;
    for (std::int64_t pos = written_; pos < end;) {
      const std::optional<repeat> r = repeat_at(pos, end);
      if (!r) {
        ++pos;
        continue;
      }
      literal_bytes(literal, pos);
      // The copy may read the bytes it writes: a run of one value is its
      // first byte and a copy from one byte back.
      action(target_copy, r->length);
      signed_number(r->from - target_at_);
      target_at_ = r->from + r->length;
      pos += r->length;
      literal = pos;
    }
    literal_bytes(literal, end);
    written_ = end;
  }

  // The target bytes from `pos` on (before `end`) that repeat those a
  // short period before them, when at least shortest_repeat do.
  std::optional<repeat> repeat_at(std::int64_t pos, std::int64_t end) const {
    for (std::int64_t period = 1; period <= longest_period && period <= pos; ++period) {
      std::int64_t length = 0;
      while (pos + length < end && target_[index(pos + length)] == target_[index(pos + length - period)]) ++length;
      if (length >= shortest_repeat) return repeat{pos - period, length};
    }
    return std::nullopt;
  }

  void literal_bytes(std::int64_t from, std::int64_t to) {
    if (to <= from) return;
    action(target_read, to - from);
    out_.insert(out_.end(), target_.begin() + from, target_.begin() + to);
  }

  void action(action_kind kind, std::int64_t length) {
    number(static_cast<std::uint64_t>(kind) | static_cast<std::uint64_t>(length - 1) << 2);
  }

  // Seven bits a byte, low bits first, the last byte marked; one taken
  // off after each byte that is not the last, so each number has one
  // spelling.
  void number(std::uint64_t n) {
    for (;;) {
      const auto low = static_cast<std::uint8_t>(n & 0x7f);
      n >>= 7;
      if (n == 0) {
        out_.push_back(0x80 | low);
        return;
      }
      out_.push_back(low);
      --n;
    }
  }

  void signed_number(std::int64_t d) {
    const std::uint64_t magnitude = d < 0 ? static_cast<std::uint64_t>(-d) : static_cast<std::uint64_t>(d);
    number(magnitude << 1 | (d < 0 ? 1 : 0));
  }

  void le32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>(value >> shift));
  }

  std::span<const std::uint8_t> source_;
  std::span<const std::uint8_t> target_;
  bytes out_;
  std::int64_t written_ = 0;    // target bytes that the actions make, the pending copy's included
  std::int64_t source_at_ = 0;  // where the last source copy ended
  std::int64_t target_at_ = 0;  // where the last target copy ended
  action_kind pending_kind_ = source_read;
  std::int64_t pending_from_ = 0;
  std::int64_t pending_length_ = 0;
};

}  // namespace

patch make_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                 const std::vector<origin>& origins) {
  writer w(source, target);
  std::int64_t at = 0;
  for (const origin& o : origins) {
    if (o.target > at) w.compared(at, at, o.target - at);
    w.compared(o.target, o.source, o.length);
    at = o.target + o.length;
  }
  const auto target_size = static_cast<std::int64_t>(target.size());
  if (target_size > at) w.compared(at, at, target_size - at);
  return w.finish();
}

}  // namespace bps
