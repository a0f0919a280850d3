#include "analysis/Selection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace trevian {

namespace {

// The values go into this many buckets a round, by where they lie between two bounds.
constexpr std::size_t Buckets = 64;
// At most this many are left to a count of the smaller ones.
constexpr std::size_t FewEnough = 16;
// Each round keeps one bucket; a set that spreads badly is left to nth_element after these.
constexpr int Rounds = 4;

// The k-th of a few: the largest value with at most k values below it. A value above the k-th
// has at least k + 1 below it (the k-th and those under it); one at or below has at most k.
double SelectFew(std::span<const double> values, std::size_t k) {
    double result = -std::numeric_limits<double>::infinity();
    for (const double x : values) {
        std::size_t below = 0;
        for (const double y : values) {
            below += static_cast<std::size_t>(y < x);
        }
        result = below <= k ? std::max(result, x) : result;
    }
    return result;
}

// Two bounds that bracket the k-th of many: a sample of 32, sorted, and the sampled values some
// ranks either side of k's place in it (but for 1 in 30 or so the k-th lies within); false when
// the sample is all one value.
bool SampledBounds(std::span<const double> values, std::size_t k, double& low, double& high) {
    const std::size_t n = values.size();
    constexpr std::size_t sampleSize = 32;
    constexpr std::size_t reach = 6;
    std::array<double, sampleSize> sample;
    for (std::size_t i = 0; i < sampleSize; ++i) {
        sample[i] = values[i * n / sampleSize];
    }
    std::sort(sample.begin(), sample.end());
    const std::size_t rank = k * sampleSize / n;
    low = sample[rank >= reach ? rank - reach : 0];
    high = sample[std::min(rank + reach, sampleSize - 1)];
    // Many equal values: the whole sample's range, the value among them with its neighbours.
    if (low == high) {
        low = sample.front();
        high = sample.back();
    }
    return low != high;
}

} // namespace

// nth_element's partition branches on every comparison, and on values in random order the
// processor guesses half of them wrong. Here each round sorts the values into buckets by
// (x − low)·scale, clamped to the first and the last bucket, counts them, finds the bucket of the
// k-th and keeps its values; no step branches on a value. The bucket is a monotone function of x
// (each rounded step is), so every value of an earlier bucket is below every value of a later
// one and the k-th of the whole is the (k − those before)-th of its bucket.
double SelectSmallest(std::span<const double> values, std::span<double> spare, std::size_t k) {
    const std::size_t n = values.size();
    std::array<std::uint8_t, 448> localBuckets;
    std::vector<std::uint8_t> heapBuckets;
    std::uint8_t* bucketOf = localBuckets.data();
    if (n > localBuckets.size()) {
        heapBuckets.resize(n);
        bucketOf = heapBuckets.data();
    }
    std::span<const double> set = values;
    for (int round = 0; round < Rounds && set.size() > FewEnough; ++round) {
        double low = 0;
        double high = 0;
        if (round != 0 || set.size() < 4 * 32 || !SampledBounds(set, k, low, high)) {
            low = high = set.front();
            for (const double x : set) {
                low = std::min(low, x);
                high = std::max(high, x);
            }
            if (low == high) {
                return low;
            }
        }
        const double scale = static_cast<double>(Buckets) / (high - low);
        if (!(scale > 0) || !std::isfinite(scale)) {
            break;
        }
        std::array<std::uint32_t, Buckets> counts{};
        constexpr double last = Buckets - 1;
        for (std::size_t i = 0; i < set.size(); ++i) {
            double t = (set[i] - low) * scale;
            t = t > 0 ? t : 0;
            t = t < last ? t : last;
            const auto bucket = static_cast<std::uint8_t>(static_cast<std::int32_t>(t));
            bucketOf[i] = bucket;
            ++counts[bucket];
        }
        std::size_t before = 0;
        std::uint8_t target = 0;
        while (before + counts[target] <= k) {
            before += counts[target];
            ++target;
        }
        // In place from the second round on: a value is read before its place is written.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < set.size(); ++i) {
            spare[kept] = set[i];
            kept += static_cast<std::size_t>(bucketOf[i] == target);
        }
        set = spare.first(kept);
        k -= before;
    }
    if (set.size() <= FewEnough) {
        return SelectFew(set, k);
    }
    const std::span<double> rest = spare.first(set.size());
    if (set.data() != rest.data()) {
        std::copy(set.begin(), set.end(), rest.begin());
    }
    std::nth_element(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(k), rest.end());
    return rest[k];
}

} // namespace trevian
