// The verdict of a timing against its floor from paired runs: the median
// of the pairs' ratios, the range that holds the true median at a given
// confidence, and the bound's verdict from that range.
#pragma once

#include <optional>
#include <vector>

namespace bench {

struct ratio_range {
  double median = 0;
  double low = 0;   // the true median is in [low, high] at the confidence
  double high = 0;
};

// From the order statistics of the ratios alone, so that no distribution
// of the machine's noise is assumed; nothing while the ratios are too few
// for any range at that confidence.
std::optional<ratio_range> median_of_ratios(std::vector<double> ratios, double confidence);

enum class verdict { holds, misses, cannot_tell };

// Holds where the whole range is at or under the bound, misses where it is
// all above; otherwise the runs cannot tell.
verdict verdict_of(const std::optional<ratio_range>& range, double bound);

const char* verdict_name(verdict v);

// The median of some numbers; 0 for none.
double median_of(std::vector<double> values);

}  // namespace bench
