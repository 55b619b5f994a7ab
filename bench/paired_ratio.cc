#include "bench/paired_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace bench {

namespace {

// P(X <= k) for X of the binomial distribution of n draws at one half.
double binomial_half_at_most(std::size_t n, std::size_t k) {
  double sum = 0;
  double term = std::pow(0.5, static_cast<double>(n));  // C(n, 0) / 2^n
  for (std::size_t i = 0; i <= k && i <= n; ++i) {
    sum += term;
    term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
  }
  return sum;
}

}  // namespace

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<ratio_range> median_of_ratios(std::vector<double> ratios, double confidence) {
  const std::size_t n = ratios.size();
  // The range is [r(k), r(n+1-k)] of the sorted ratios, for the largest k
  // whose two tails miss the median at most 1 - confidence of the time.
  std::size_t k = 0;
  while (k + 1 <= n / 2 && 2 * binomial_half_at_most(n, k) <= 1 - confidence) ++k;
  if (k == 0) return std::nullopt;
  std::sort(ratios.begin(), ratios.end());
  return ratio_range{median_of(ratios), ratios[k - 1], ratios[n - k]};
}

verdict verdict_of(const std::optional<ratio_range>& range, double bound) {
  if (!range) return verdict::cannot_tell;
  if (range->high <= bound) return verdict::holds;
  if (range->low > bound) return verdict::misses;
  return verdict::cannot_tell;
}

const char* verdict_name(verdict v) {
  switch (v) {
    case verdict::holds:
      return "holds";
    case verdict::misses:
      return "MISSES";
    case verdict::cannot_tell:
      break;
  }
  return "cannot tell";
}

}  // namespace bench
