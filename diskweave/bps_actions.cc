#include "diskweave/bps_actions.h"

#include <algorithm>
#include <string_view>

#include "shared/crc32.h"

namespace bps {

namespace {

constexpr std::string_view magic = "BPS1";
// The footer: the source's, the target's and the patch's own CRC32s.
constexpr std::size_t crc_size = 4;
constexpr std::size_t footer_size = 3 * crc_size;

std::uint64_t action_number(const action& a) {
  return static_cast<std::uint64_t>(a.kind) | static_cast<std::uint64_t>(a.length - 1) << 2;
}

std::uint64_t signed_value(std::int64_t d) {
  const std::uint64_t magnitude = d < 0 ? static_cast<std::uint64_t>(-d) : static_cast<std::uint64_t>(d);
  return magnitude << 1 | (d < 0 ? 1 : 0);
}

}  // namespace

int number_size(std::uint64_t n) {
  int size = 1;
  while (n >= 0x80) {
    n = (n >> 7) - 1;
    ++size;
  }
  return size;
}

int signed_number_size(std::int64_t d) { return number_size(signed_value(d)); }

action_list::action_list(std::span<const std::uint8_t> target, std::int64_t source_size) : target_(target) {
  // Room for the most a patch takes, the target written out whole: a
  // patch that grows is never copied, and room it does not use is never
  // touched.
  out_.reserve(target.size() + target.size() / 16 + 64);
  out_.assign(magic.begin(), magic.end());
  number(static_cast<std::uint64_t>(source_size));
  number(target.size());
  number(0);  // no metadata
}

std::int64_t action_list::source_next() const {
  return open_.kind == action_kind::source_copy && open_.length > 0 ? open_.from + open_.length : source_at_;
}

std::int64_t action_list::target_next() const {
  return open_.kind == action_kind::target_copy && open_.length > 0 ? open_.from + open_.length : target_at_;
}

// Reads in place and written bytes always go on from the open action of
// their kind; copies, where they read on from where it stopped.
bool action_list::goes_on(const action& a) const {
  if (open_.length == 0 || a.kind != open_.kind) return false;
  switch (a.kind) {
    case action_kind::source_read:
    case action_kind::target_read:
      return true;
    case action_kind::source_copy:
    case action_kind::target_copy:
      return a.from == open_.from + open_.length;
  }
  return false;
}

std::int64_t action_list::cost(const action& a, bool after_others) const {
  if (!after_others && goes_on(a)) return 0;
  std::int64_t cost = number_size(action_number(a));
  if (a.kind == action_kind::source_copy) cost += signed_number_size(a.from - source_next());
  if (a.kind == action_kind::target_copy) cost += signed_number_size(a.from - target_next());
  if (a.kind == action_kind::target_read) cost += a.length;
  return cost;
}

void action_list::add(const action& a) {
  if (a.length <= 0) return;
  if (goes_on(a)) {
    open_.length += a.length;
  } else {
    close();
    open_ = a;
  }
  made_ += a.length;
}

void action_list::close() {
  if (open_.length == 0) return;
  number(action_number(open_));
  switch (open_.kind) {
    case action_kind::source_read:
      break;
    case action_kind::target_read:
      out_.insert(out_.end(), target_.begin() + open_.from, target_.begin() + open_.from + open_.length);
      break;
    case action_kind::source_copy:
      signed_number(open_.from - source_at_);
      source_at_ = open_.from + open_.length;
      break;
    case action_kind::target_copy:
      signed_number(open_.from - target_at_);
      target_at_ = open_.from + open_.length;
      break;
  }
  open_.length = 0;
}

bytes action_list::finish(std::uint32_t source_crc, std::uint32_t target_crc) {
  close();
  const auto le32 = [this](std::uint32_t value) {
    for (std::size_t shift = 0; shift < 8 * crc_size; shift += 8) out_.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  le32(source_crc);
  le32(target_crc);
  le32(crc::crc32(out_));
  return std::move(out_);
}

// Seven bits a byte, low bits first, the last byte marked; one taken off
// after each byte that is not the last, so each number has one spelling.
void action_list::number(std::uint64_t n) {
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

void action_list::signed_number(std::int64_t d) { number(signed_value(d)); }

std::optional<std::uint32_t> target_crc_of(std::span<const std::uint8_t> patch) {
  if (patch.size() < magic.size() + footer_size ||
      !std::equal(magic.begin(), magic.end(), patch.begin(),
                  [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; })) {
    return std::nullopt;
  }
  const std::size_t at = patch.size() - footer_size + crc_size;
  std::uint32_t crc = 0;
  for (std::size_t i = crc_size; i-- > 0;) crc = crc << 8 | patch[at + i];
  return crc;
}

}  // namespace bps
