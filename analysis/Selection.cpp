#include "analysis/Selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::size_t SampleSize = 16;

struct Comparator {
    std::uint8_t first, second;
};

// Batcher's odd–even merge sort of the sample: 63 comparators, the same steps whatever the values.
constexpr auto SampleNetwork = [] {
    std::array<Comparator, 63> network{};
    std::size_t count = 0;
    constexpr std::size_t n = SampleSize;
    for (std::size_t p = 1; p < n; p *= 2) {
        for (std::size_t k = p; k >= 1; k /= 2) {
            for (std::size_t j = k % p; j + k < n; j += 2 * k) {
                for (std::size_t i = 0; i < k && i + j + k < n; ++i) {
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
                        network.at(count++) = {static_cast<std::uint8_t>(i + j),
                                               static_cast<std::uint8_t>(i + j + k)};
                    }
                }
            }
        }
    }
    return count == network.size() ? network : throw "the network has another size";
}();

// Two bounds that bracket the k-th of many: a sample of 16, sorted, and the sampled values four
// ranks either side of k's place in it; false when the sample is all one value. When the k-th
// lies outside (for 2 in 100 of the slopes of noisy trends), its bucket is the first or the last
// and one more round sorts that out.
bool SampledBounds(std::span<const double> values, std::size_t k, double& low, double& high) {
    const std::size_t n = values.size();
    constexpr std::size_t reach = 4;
    std::array<double, SampleSize> sample;
    for (std::size_t i = 0; i < SampleSize; ++i) {
        sample[i] = values[i * n / SampleSize];
    }
    for (const Comparator& c : SampleNetwork) {
        const double a = sample[c.first];
        const double b = sample[c.second];
        sample[c.first] = std::min(a, b);
        sample[c.second] = std::max(a, b);
    }
    const std::size_t rank = k * SampleSize / n;
    low = sample[rank >= reach ? rank - reach : 0];
    high = sample[std::min(rank + reach, SampleSize - 1)];
    // Many equal values: the whole sample's range, the value among them with its neighbours.
    if (low == high) {
        low = sample.front();
        high = sample.back();
    }
    return low != high;
}

// The bucket numbers are kept as bytes, as many as a multiple of 16 holds, the ones past the
// values marked as in no bucket.
constexpr std::size_t BucketBlock = 16;
constexpr std::uint8_t NoBucket = 0xFF;

// Four counts of each bucket, one for each value of a group of four: a long run of values in the
// same bucket (those below and above the bounds) waits on one count's increments a quarter as
// long.
struct Counts {
    std::array<std::array<std::uint32_t, Buckets>, 4> ways{};
    std::array<std::uint32_t, Buckets> Total() const {
        std::array<std::uint32_t, Buckets> total;
        for (std::size_t b = 0; b < Buckets; ++b) {
            total[b] = ways[0][b] + ways[1][b] + ways[2][b] + ways[3][b];
        }
        return total;
    }
};

// Each value's bucket, (x − low)·scale clamped to [0, Buckets − 1] and truncated, and the counts.
// Written out with SSE2, the last few one at a time in the same instructions: the compiler turns
// the clamps of the plain loop into branches on the values.
void PutInBuckets(std::span<const double> values, double low, double scale, std::uint8_t* bucketOf,
                  Counts& counts) {
    const std::size_t n = values.size();
#if defined(__SSE2__)
    const __m128d lows = _mm_set1_pd(low);
    const __m128d scales = _mm_set1_pd(scale);
    const __m128d zero = _mm_setzero_pd();
    const __m128d last = _mm_set1_pd(static_cast<double>(Buckets - 1));
    // Two buckets as the low two 32-bit lanes.
    const auto bucketsOf = [&](__m128d x) {
        const __m128d t = _mm_mul_pd(_mm_sub_pd(x, lows), scales);
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(t, zero), last));
    };
    const auto fourBuckets = [&](const double* x) {
        return _mm_unpacklo_epi64(bucketsOf(_mm_loadu_pd(x)), bucketsOf(_mm_loadu_pd(x + 2)));
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i narrow =
            _mm_packs_epi32(fourBuckets(&values[i]), fourBuckets(&values[i + 4]));
        std::uint64_t bytes = 0;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&bytes), _mm_packus_epi16(narrow, narrow));
        std::memcpy(bucketOf + i, &bytes, sizeof bytes);
        // Written out: GCC keeps the loop of eight at -O2, with a shift by a variable each.
        ++counts.ways[0][bytes & 0xFF];
        ++counts.ways[1][(bytes >> 8) & 0xFF];
        ++counts.ways[2][(bytes >> 16) & 0xFF];
        ++counts.ways[3][(bytes >> 24) & 0xFF];
        ++counts.ways[0][(bytes >> 32) & 0xFF];
        ++counts.ways[1][(bytes >> 40) & 0xFF];
        ++counts.ways[2][(bytes >> 48) & 0xFF];
        ++counts.ways[3][bytes >> 56];
    }
    for (; i < n; ++i) {
        const auto bucket =
            static_cast<std::uint8_t>(_mm_cvtsi128_si32(bucketsOf(_mm_load_sd(&values[i]))));
        bucketOf[i] = bucket;
        ++counts.ways[i % 4][bucket];
    }
#else
    constexpr double last = Buckets - 1;
    for (std::size_t i = 0; i < n; ++i) {
        double t = (values[i] - low) * scale;
        t = t > 0 ? t : 0;
        t = t < last ? t : last;
        const auto bucket = static_cast<std::uint8_t>(static_cast<std::int32_t>(t));
        bucketOf[i] = bucket;
        ++counts.ways[i % 4][bucket];
    }
#endif
    std::fill(bucketOf + n, bucketOf + (n + BucketBlock - 1) / BucketBlock * BucketBlock, NoBucket);
}

// The values of one bucket, in their order, to `kept` (which may be the values themselves: each is
// read before its place is written); how many. Sixteen bucket numbers are compared at a time, and
// only the values kept, few, take a step each.
std::size_t KeepBucket(std::span<const double> values, const std::uint8_t* bucketOf,
                       std::uint8_t bucket, std::span<double> kept) {
    std::size_t count = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(bucket));
    for (std::size_t i = 0; i < values.size(); i += BucketBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bucketOf + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        while (mask != 0) {
            kept[count++] = values[i + static_cast<std::size_t>(std::countr_zero(mask))];
            mask &= mask - 1;
        }
    }
#else
    for (std::size_t i = 0; i < values.size(); ++i) {
        kept[count] = values[i];
        count += static_cast<std::size_t>(bucketOf[i] == bucket);
    }
#endif
    return count;
}

} // namespace

// nth_element's partition branches on every comparison, and on values in random order the
// processor guesses half of them wrong. Here each round sorts the values into buckets by
// (x − low)·scale, clamped to the first and the last bucket, counts them, finds the bucket of the
// k-th and keeps its values; the only branches on the values are one for each value kept. The
// bucket is a monotone function of x (each rounded step is), so every value of an earlier bucket is
// below every value of a later one and the k-th of the whole is the (k − those before)-th of its
// bucket.
double SelectSmallest(std::span<const double> values, std::span<double> spare, std::size_t k) {
    const std::size_t n = values.size();
    // The pairs of thirty years and more on the stack.
    std::array<std::uint8_t, 28 * BucketBlock> localBuckets;
    std::vector<std::uint8_t> heapBuckets;
    std::uint8_t* bucketOf = localBuckets.data();
    if (n > localBuckets.size()) {
        heapBuckets.resize((n + BucketBlock - 1) / BucketBlock * BucketBlock);
        bucketOf = heapBuckets.data();
    }
    std::span<const double> set = values;
    for (int round = 0; round < Rounds && set.size() > FewEnough; ++round) {
        double low = 0;
        double high = 0;
        if (round != 0 || set.size() < 4 * SampleSize || !SampledBounds(set, k, low, high)) {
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
        Counts counts;
        PutInBuckets(set, low, scale, bucketOf, counts);
        const std::array<std::uint32_t, Buckets> total = counts.Total();
        std::size_t before = 0;
        std::uint8_t target = 0;
        while (before + total[target] <= k) {
            before += total[target];
            ++target;
        }
        // In place from the second round on.
        set = spare.first(KeepBucket(set, bucketOf, target, spare));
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
