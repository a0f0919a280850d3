#include "analysis/DecimalDigits.h"

#include "tests/support/FormatReference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace trevian {

// Found by argument-dependent lookup from the failure messages.
std::ostream& operator<<(std::ostream& out, const EighteenDigits& digits) {
    return out << digits.significand << "e" << digits.exponent;
}

namespace {

std::string Hex(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

struct Reference {
    EighteenDigits digits;
    bool tie = false; // the exact value lay halfway between two 18-digit neighbours
};

// The shared exact reference: the GMP decimal expansion cut to 18 digits and rounded on the digit
// string, so no part of it shares the fast path's arithmetic.
Reference ReferenceOf(double magnitude) {
    const reference::EighteenDigitRounding rounded = reference::RoundToEighteenDigits(
        reference::DecodeDouble(std::bit_cast<std::uint64_t>(magnitude)));
    return {{rounded.significand, static_cast<int>(rounded.point - 1)}, rounded.tie};
}

// Checks the fast path and the library's conversion against the reference on every value;
// returns how many were exact ties.
int ExpectAllMatch(const std::vector<double>& values, bool fastMustCover) {
    int ties = 0;
    for (const double value : values) {
        const Reference expected = ReferenceOf(value);
        ties += expected.tie;
        const std::optional<EighteenDigits> fast = FastEighteenDigits(value);
        if (fastMustCover || fast) {
            EXPECT_TRUE(fast.has_value()) << Hex(value);
            if (!fast.has_value() || *fast != expected.digits) {
                ADD_FAILURE() << Hex(value) << ": expected " << expected.digits << ", fast gave "
                              << (fast ? *fast : EighteenDigits{});
                return ties;
            }
        }
        EXPECT_EQ(RoundToEighteenDigits(value), expected.digits) << Hex(value);
        // A float also goes the float's own way, whose table of binades and single product must
        // give the same digits.
        if (static_cast<double>(static_cast<float>(value)) == value) {
            EXPECT_EQ(FloatEighteenDigits(static_cast<float>(value)), expected.digits)
                << Hex(value);
        }
    }
    return ties;
}

// Every binary exponent of the float format, each with its first and last significands and a
// random spread between: about a million floats, subnormals included.
TEST(DecimalDigits, FastPathMatchesTheReferenceOnAStratifiedSampleOfFloats) {
    std::mt19937 random(0xF10A7);
    std::vector<double> values;
    for (std::uint32_t field = 0; field < 255; ++field) {
        for (std::uint32_t low = 1; low < 64; ++low) {
            values.push_back(std::bit_cast<float>(field << 23 | low));
            values.push_back(std::bit_cast<float>(field << 23 | (0x7FFFFFu - low)));
        }
        values.push_back(std::bit_cast<float>(field << 23 | 0x7FFFFFu));
        if (field != 0) {
            values.push_back(std::bit_cast<float>(field << 23));
        }
        for (int i = 0; i < 4000; ++i) {
            values.push_back(std::bit_cast<float>(
                field << 23 | (static_cast<std::uint32_t>(random()) & 0x7FFFFFu)));
        }
    }
    ExpectAllMatch(values, true);
}

// Doubles of every binary exponent: below 10^45 the fast path must answer, above it may decline,
// and the combined rounding must match everywhere.
TEST(DecimalDigits, FastPathMatchesTheReferenceOnDoublesOfEveryExponent) {
    std::mt19937_64 random(0xD0B1E);
    std::vector<double> covered, beyond;
    for (std::uint64_t field = 0; field < 2047; ++field) {
        for (int i = 0; i < 120; ++i) {
            const std::uint64_t fraction = i == 0   ? 0xFFFFFFFFFFFFFULL
                                           : i == 1 ? 1
                                                    : random() & 0xFFFFFFFFFFFFFULL;
            const double value = std::bit_cast<double>(field << 52 | fraction);
            (value < 1E45 ? covered : beyond).push_back(value);
        }
    }
    ExpectAllMatch(covered, true);
    ExpectAllMatch(beyond, false);
    EXPECT_FALSE(FastEighteenDigits(1E46).has_value());
    EXPECT_FALSE(FastEighteenDigits(std::numeric_limits<double>::max()).has_value());
}

// Growth rates and typical entries: the values the result columns show most.
TEST(DecimalDigits, FastPathMatchesTheReferenceOnGrowthRatesAndEntries) {
    std::mt19937_64 random(0x6A0);
    std::uniform_real_distribution<double> rate(0.5, 1.5);
    std::uniform_int_distribution<int> hundredths(0, 10000000);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i) {
        values.push_back(rate(random));
        values.push_back(static_cast<float>(hundredths(random)) / 100.0f);
    }
    ExpectAllMatch(values, true);
}

// Exact ties at the nineteenth digit (j × 2^-k with a 19-digit expansion), the neighbours of
// every power of ten either way, and the ends of both formats.
TEST(DecimalDigits, FastPathMatchesTheReferenceOnTheHardCases) {
    std::vector<double> values;
    for (int k = 20; k <= 75; ++k) {
        for (std::uint64_t j = 1; j < 4096; j += 2) {
            values.push_back(std::ldexp(static_cast<double>(j), -k));
            values.push_back(std::ldexp(static_cast<double>(j + (std::uint64_t{1} << 40)), -k));
        }
    }
    const auto keep = [&values](double value) {
        if (value > 0 && std::isfinite(value)) {
            values.push_back(value);
        }
    };
    for (int p = -45; p <= 44; ++p) {
        double up = std::pow(10.0, p), down = up;
        float singleUp = std::pow(10.0f, static_cast<float>(p)), singleDown = singleUp;
        for (int step = 0; step < 8; ++step) {
            keep(up);
            keep(down);
            keep(singleUp);
            keep(singleDown);
            up = std::nextafter(up, 1E300);
            down = std::nextafter(down, 0.0);
            singleUp = std::nextafter(singleUp, 1E30f);
            singleDown = std::nextafter(singleDown, 0.0f);
        }
    }
    for (const double value :
         {double{std::numeric_limits<float>::max()}, double{std::numeric_limits<float>::min()},
          double{std::numeric_limits<float>::denorm_min()},
          double{std::nextafter(std::numeric_limits<float>::min(), 0.0f)},
          std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
          std::nextafter(std::numeric_limits<double>::min(), 0.0), 9.999999999999999E44,
          0x1.fffffffffffffp-1, 1.0}) {
        values.push_back(value);
    }
    const int ties = ExpectAllMatch(values, true);
    // The sample must reach the ties that rounding to even decides.
    EXPECT_GT(ties, 1000);
}

TEST(DecimalDigits, FastPathDeclinesWhatIsNotAPositiveFiniteNumber) {
    for (const double value :
         {0.0, -0.0, -1.0, -std::numeric_limits<double>::denorm_min(),
          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(FastEighteenDigits(value).has_value()) << Hex(value);
    }
}

TEST(DecimalDigits, WritesEighteenDigitsWithInnerZeros) {
    const struct {
        std::uint64_t significand;
        const char* text;
    } cases[] = {
        {100000000000000000ULL, "100000000000000000"},
        {999999999999999999ULL, "999999999999999999"},
        {123000001907348633ULL, "123000001907348633"},
        {100000000100000001ULL, "100000000100000001"},
        {500000000050000000ULL, "500000000050000000"},
    };
    for (const auto& c : cases) {
        char digits[18];
        WriteEighteenDigits(c.significand, digits);
        EXPECT_EQ(std::string(digits, 18), c.text);
    }
}

// Every value below 10^8 against a decimal counter counted up beside it: the fixed-point steps
// must give all eight digits of each, leading zeros included.
TEST(DecimalDigits, WritesEightDigitsOfEveryValueBelowTenToTheEighth) {
    char counter[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
    std::uint32_t wrong = 0, first = 0;
    for (std::uint32_t value = 0; value < 100000000; ++value) {
        char digits[8];
        WriteEightDigits(value, digits);
        if (std::memcmp(digits, counter, 8) != 0 && wrong++ == 0) {
            first = value;
        }
        for (int i = 7; i >= 0 && ++counter[i] > '9'; --i) {
            counter[i] = '0';
        }
    }
    EXPECT_EQ(wrong, 0u) << "first at " << first;
}

} // namespace
} // namespace trevian
