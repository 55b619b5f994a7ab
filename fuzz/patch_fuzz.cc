// Any two byte strings and any origins between them: the patch made from
// the one to the other, applied by the tests' own reader, gives the other
// back, and is never much larger than the bytes it makes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "diskweave/bps_writer.h"
#include "tests/bps_reader.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The input: a count of origins, each four 16-bit numbers, the source's
// length in 16 bits, then the source and the target.
struct reader {
  std::span<const std::uint8_t> in;
  std::uint16_t u16() {
    if (in.size() < 2) return 0;
    const auto v = static_cast<std::uint16_t>(in[0] | in[1] << 8);
    in = in.subspan(2);
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  reader r{std::span(data, size).subspan(1)};
  std::vector<bps::origin> origins;
  std::int64_t at = 0;
  for (int i = 0; i < data[0] % 8; ++i) {
    // In the target's order, not overlapping: each starts past the last.
    const std::int64_t target = at + r.u16() % 64;
    const std::int64_t target_length = 1 + r.u16() % 512;
    const std::int64_t source = r.u16();
    const std::int64_t source_length = 1 + r.u16() % 512;
    origins.push_back({target, target_length, source, source_length});
    at = target + target_length;
  }
  const std::size_t cut = std::min<std::size_t>(r.u16(), r.in.size());
  const bytes source(r.in.begin(), r.in.begin() + static_cast<std::ptrdiff_t>(cut));
  const bytes target(r.in.begin() + static_cast<std::ptrdiff_t>(cut), r.in.end());
  const bps::patch patch = bps::make_patch(source, target, origins);
  const auto applied = fixture::apply_bps(source, patch.data);
  check(std::holds_alternative<bytes>(applied) && std::get<bytes>(applied) == target);
  check(patch.data.size() <= target.size() + target.size() / 16 + 64);
  return 0;
}
