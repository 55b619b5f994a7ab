// A BPS patcher as the users' patchers are, for the tests: it applies a
// patch to a source and checks everything the format lets it check.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "shared/bytes.h"

namespace fixture {

// The CRC32 that patches carry, computed a bit at a time.
std::uint32_t crc32_of(const bytes& data);

// The target the patch makes from `source`, or why the patch is refused.
std::variant<bytes, std::string> apply_bps(const bytes& source, const bytes& patch);

}  // namespace fixture
