// A BPS patch from one image to another, made in one pass over the new
// image: the caller says where each stretch of it came from in the old
// one, so that no search is needed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shared/bytes.h"

namespace bps {

// Bytes of the target that stood in the source from `source` on.
struct origin {
  std::int64_t target = 0;
  std::int64_t source = 0;
  std::int64_t length = 0;
};

struct patch {
  bytes data;
  std::uint32_t source_crc = 0;
  std::uint32_t target_crc = 0;
};

// The patch that makes `target` from `source`. `origins`, in the target's
// order and not overlapping, say where stretches of the target came from;
// elsewhere the source's byte at the same offset is tried. Bytes are
// compared wherever an origin points: equal stretches are copied from the
// source, the rest is written in the patch, a run of one value or of a
// short repeat as a copy of the bytes just written.
patch make_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                 const std::vector<origin>& origins);

}  // namespace bps
