// A BPS patch from one image to another. The caller says which stretch
// of the old image each stretch of the new one came from (a file and its
// original); the search looks there first, then anywhere in the old image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shared/bytes.h"

namespace bps {

// A stretch of the target and the stretch of the source it was made
// from; the two may differ in length.
struct origin {
  std::int64_t target = 0;
  std::int64_t target_length = 0;
  std::int64_t source = 0;
  std::int64_t source_length = 0;
};

struct patch {
  bytes data;
  std::uint32_t source_crc = 0;
  std::uint32_t target_crc = 0;
};

// The patch that makes `target` from `source`. Every stretch of the target
// that the source holds, wherever it stands there, is copied from it; what
// no stretch of the source gives is written in the patch, a run of one
// value or of a short repeat as a copy of the bytes just written. Where
// one of `origins` (in the target's order, not overlapping) holds a byte
// of the target, its source stretch is looked in first: at the same place
// from its start and from its end, then at every position of it; the
// whole source is looked in where that finds nothing. Time and memory are
// linear in the two sizes.
patch make_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                 const std::vector<origin>& origins);

}  // namespace bps
