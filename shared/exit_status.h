#pragma once

// How a run of either program ends.
namespace exit_status {
inline constexpr int ok = 0;
inline constexpr int failed = 1;
}  // namespace exit_status
