#include "analysis/Selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace trevian {
namespace {

std::uint64_t Bits(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The k-th smallest of the values as a full sort puts it, against the selection; the values must
// come back as they were. Where +0 and −0 are both present a zero may stand for the other, so
// those compare as values; every other result is the very double.
void ExpectSelectsAsSorted(const std::vector<double>& values, const std::vector<std::size_t>& ks,
                           const std::string& what) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const bool bothZeros = std::any_of(values.begin(), values.end(),
                                       [](double v) { return v == 0 && std::signbit(v); }) &&
                           std::any_of(values.begin(), values.end(),
                                       [](double v) { return v == 0 && !std::signbit(v); });
    const std::vector<double> before = values;
    std::vector<double> spare(values.size(), std::numeric_limits<double>::quiet_NaN());
    for (const std::size_t k : ks) {
        const double got = SelectSmallest(values, spare, k);
        if (bothZeros && sorted[k] == 0) {
            ASSERT_EQ(got, 0) << what << ", " << values.size() << " values, k = " << k;
        } else {
            ASSERT_EQ(Bits(got), Bits(sorted[k]))
                << std::hexfloat << got << " against " << sorted[k] << ": " << what << ", "
                << values.size() << " values, k = " << k;
        }
    }
    ASSERT_TRUE(std::equal(values.begin(), values.end(), before.begin(),
                           [](double a, double b) { return Bits(a) == Bits(b); }))
        << what << ": the values were changed";
}

using Arrangement = std::vector<double> (*)(std::mt19937_64& random, std::size_t count);

struct SelectionCase {
    const char* name;
    Arrangement values;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<double> Uniform(std::mt19937_64& random, std::size_t count) {
    std::uniform_real_distribution<double> value(-1000, 1000);
    std::vector<double> values(count);
    for (double& v : values) {
        v = value(random);
    }
    return values;
}

// What the median of a series meets: the slopes of every pair of a noisy trend in single
// precision, in the order the pairs are taken.
std::vector<double> PairSlopes(std::mt19937_64& random, std::size_t count) {
    std::normal_distribution<float> noise(0, 8);
    std::vector<float> series;
    for (std::size_t i = 0; series.size() * (series.size() - 1) / 2 < count + 1 || i < 2; ++i) {
        series.push_back(120 + 1.5f * static_cast<float>(i) + noise(random));
    }
    std::vector<double> slopes;
    for (std::size_t i = 0; i < series.size() && slopes.size() < count; ++i) {
        for (std::size_t j = i + 1; j < series.size() && slopes.size() < count; ++j) {
            slopes.push_back((static_cast<double>(series[j]) - series[i]) /
                             static_cast<double>(j - i));
        }
    }
    return slopes;
}

const SelectionCase SelectionCases[] = {
    {"uniform", Uniform},
    {"pair_slopes", PairSlopes},
    {"rising",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values = Uniform(random, count);
         std::sort(values.begin(), values.end());
         return values;
     }},
    {"falling",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values = Uniform(random, count);
         std::sort(values.begin(), values.end(), std::greater<>());
         return values;
     }},
    {"organ_pipe",
     [](std::mt19937_64&, std::size_t count) {
         std::vector<double> values;
         for (std::size_t i = 0; i < count; ++i) {
             values.push_back(static_cast<double>(std::min(i, count - i)));
         }
         return values;
     }},
    // Ties everywhere, the k-th among many equals.
    {"three_levels",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values(count);
         for (double& v : values) {
             v = static_cast<double>(random() % 3) - 1.5;
         }
         return values;
     }},
    {"all_equal",
     [](std::mt19937_64&, std::size_t count) { return std::vector<double>(count, 2.5); }},
    {"one_apart",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values(count, 0.0);
         values[random() % count] = 1.0 / 3;
         return values;
     }},
    {"both_zeros",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values(count);
         for (double& v : values) {
             const auto pick = random() % 5;
             v = pick == 0 ? 0.0 : pick == 1 ? -0.0 : pick == 2 ? 0.25 : pick == 3 ? -0.25 : 1e-300;
         }
         return values;
     }},
    // Linear buckets see nearly all of these in their first one, round after round.
    {"powers_of_two",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values(count);
         for (std::size_t i = 0; i < count; ++i) {
             values[i] = std::ldexp(random() % 2 ? 1.0 : -1.0, static_cast<int>(i % 1000) - 500);
         }
         std::shuffle(values.begin(), values.end(), random);
         return values;
     }},
    // A cluster far narrower than the range a few outliers give.
    {"cluster_and_outliers",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values = Uniform(random, count);
         for (double& v : values) {
             v = 7 + v * 1e-12;
         }
         values[random() % count] = 1e300;
         values[random() % count] = -1e300;
         return values;
     }},
    {"extremes",
     [](std::mt19937_64& random, std::size_t count) {
         const double pool[] = {std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                1.0,
                                -3.0};
         std::vector<double> values(count);
         for (double& v : values) {
             v = pool[random() % std::size(pool)];
         }
         return values;
     }},
    // Neighbouring doubles: their range divided into buckets is below what double can resolve.
    {"adjacent_doubles",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values(count);
         for (double& v : values) {
             v = std::nextafter(5e-324, 1.0) * static_cast<double>(random() % 4);
         }
         return values;
     }},
    // The places a sample is taken from hold the largest values, so its bounds miss the middle.
    {"sample_places_largest",
     [](std::mt19937_64& random, std::size_t count) {
         std::vector<double> values = Uniform(random, count);
         std::sort(values.begin(), values.end(), std::greater<>());
         std::vector<double> arranged(count);
         std::vector<bool> taken(count, false);
         std::size_t next = 0;
         for (std::size_t i = 0; i < 32 && count >= 32; ++i) {
             arranged[i * count / 32] = values[next++];
             taken[i * count / 32] = true;
         }
         for (std::size_t i = 0; i < count; ++i) {
             if (!taken[i]) {
                 arranged[i] = values[next++];
             }
         }
         return arranged;
     }},
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

// Every count from 1 to 435 (the pairs of thirty years), the middle and its neighbours, the ends
// and a few ranks at random.
TEST_P(SelectionTest, SelectsWhatASortPutsThere) {
    const SelectionCase& c = GetParam();
    std::mt19937_64 random(20261221);
    for (std::size_t count = 1; count <= 435; ++count) {
        const std::vector<double> values = c.values(random, count);
        std::vector<std::size_t> ks = {
            0, count - 1, count / 2, (count - 1) / 2, random() % count, random() % count};
        if (count > 2) {
            ks.push_back(1);
            ks.push_back(count - 2);
        }
        ExpectSelectsAsSorted(values, ks, c.name);
    }
}

// Every rank of a few counts: below, at and above the sizes where the selection changes its way.
TEST_P(SelectionTest, SelectsEveryRank) {
    const SelectionCase& c = GetParam();
    std::mt19937_64 random(4242);
    for (const std::size_t count : {16u, 17u, 127u, 128u, 435u}) {
        const std::vector<double> values = c.values(random, count);
        std::vector<std::size_t> ks(count);
        for (std::size_t k = 0; k < count; ++k) {
            ks[k] = k;
        }
        ExpectSelectsAsSorted(values, ks, c.name);
    }
}

// Beyond the room kept on the stack: the long series the test of a trend still takes.
TEST_P(SelectionTest, SelectsInLongSets) {
    const SelectionCase& c = GetParam();
    std::mt19937_64 random(77);
    for (const std::size_t count : {448u, 449u, 4950u, 60000u}) {
        const std::vector<double> values = c.values(random, count);
        ExpectSelectsAsSorted(values, {0, count / 2 - 1, count / 2, random() % count, count - 1},
                              c.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Arrangements, SelectionTest, ::testing::ValuesIn(SelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian
