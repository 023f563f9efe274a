// The summaries the benchmarks report of a run's samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zor::bench {

// The nearest-rank percentile: the smallest sample with at least `fraction`
// (0 to 1) of the samples at or below it; 0 for no samples.
template <typename T>
T Percentile(std::vector<T> samples, double fraction) {
    if (samples.empty()) return T{};
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// The middle sample, or the mean of the two middle ones; 0 for no samples.
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

}  // namespace zor::bench
