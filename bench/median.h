// The median of a benchmark's figures: the middle value, or the mean of the two middle ones.
#ifndef DDSPULSE_BENCH_MEDIAN_H
#define DDSPULSE_BENCH_MEDIAN_H

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// 0 when there are none.
inline double median_of(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench

#endif
