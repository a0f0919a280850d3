#include "analysis/DecimalParse.h"

#include "tests/support/ExtendedReference.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace trevian {
namespace {

std::string Hex(std::optional<long double> value) {
    if (!value) {
        return "refused";
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%La", *value);
    return buffer;
}

// The same value, the sign of zero included: the ten bytes of the format.
bool SameBits(std::optional<long double> a, std::optional<long double> b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || std::memcmp(&*a, &*b, 10) == 0;
}

struct Decimal {
    std::uint64_t significand;
    int exponent;
};

// Compares the fast conversion with MPFR wherever it answers; returns how many it answered.
int ExpectFastMatchesReference(const std::vector<Decimal>& cases) {
    int answered = 0;
    for (const auto& [significand, exponent] : cases) {
        const std::optional<Extended> fast = FastDecimalToExtended(false, significand, exponent);
        if (!fast) {
            continue;
        }
        ++answered;
        const std::optional<long double> expected =
            reference::RoundToExtended(false, std::to_string(significand), exponent);
        if (!SameBits(fast, expected)) {
            ADD_FAILURE() << significand << "e" << exponent << ": expected " << Hex(expected)
                          << ", got " << Hex(fast);
            return answered;
        }
    }
    return answered;
}

// Exact midpoints between two extended neighbours: r × 5^k × 2^t with r × 5^k of 65 bits is
// (2s + 1) × 2^t, and significand r × 2^t times 10^k lands on it. One unit either side is the
// nearest a decimal gets without being a tie.
TEST(DecimalParse, FastPathRoundsTiesToEvenAndTheirNeighboursCorrectly) {
    std::mt19937_64 random(0x7135);
    std::vector<Decimal> cases;
    for (int k = 1; k <= 27; ++k) {
        long double five = std::pow(5.0L, k);
        for (int i = 0; i < 400; ++i) {
            // An odd r with r × 5^k in [2^64, 2^65), so the product has 65 significant bits.
            const auto low = static_cast<std::uint64_t>(std::ceil(18446744073709551616.0L / five));
            const auto high = static_cast<std::uint64_t>(36893488147419103232.0L / five);
            std::uint64_t r = low + random() % (high - low + 1);
            r |= 1;
            if (static_cast<long double>(r) * five >= 36893488147419103232.0L) {
                continue;
            }
            for (std::uint64_t scaled = r; scaled < 10000000000000000000ULL / 2; scaled *= 2) {
                cases.push_back({scaled, k});
                cases.push_back({scaled - 1, k});
                cases.push_back({scaled + 1, k});
            }
        }
    }
    EXPECT_GT(ExpectFastMatchesReference(cases), 10000);
}

// Decimals within a unit of the 19th digit of a midpoint, for the negative exponents, where a
// division decides: the 19-digit neighbours of x + ulp/2 below and above, from MPFR.
TEST(DecimalParse, FastPathRoundsNearMidpointsCorrectly) {
    std::mt19937_64 random(0x4A1F);
    std::vector<Decimal> cases;
    mpfr_t midpoint;
    mpfr_init2(midpoint, 66);
    for (int i = 0; i < 20000; ++i) {
        // x with a random 64-bit significand between about 10^-9 and 10^17.
        const std::uint64_t bits = random() | (std::uint64_t{1} << 63);
        const long binary = static_cast<long>(random() % 86) - 94;
        mpfr_set_uj_2exp(midpoint, bits, binary, MPFR_RNDN);
        mpfr_t half;
        mpfr_init2(half, 66);
        mpfr_set_ui_2exp(half, 1, binary - 1, MPFR_RNDN);
        mpfr_add(midpoint, midpoint, half, MPFR_RNDN); // exact at 66 bits
        mpfr_clear(half);
        for (const mpfr_rnd_t direction : {MPFR_RNDD, MPFR_RNDU}) {
            mpfr_exp_t point = 0;
            char* digits = mpfr_get_str(nullptr, &point, 10, 19, midpoint, direction);
            cases.push_back({std::stoull(digits), static_cast<int>(point) - 19});
            mpfr_free_str(digits);
        }
    }
    mpfr_clear(midpoint);
    EXPECT_GT(ExpectFastMatchesReference(cases), 30000);
}

// Every exponent the fast path may take, with short and long significands.
TEST(DecimalParse, FastPathMatchesTheReferenceOverItsExponentRange) {
    std::mt19937_64 random(0xE8);
    std::vector<Decimal> cases;
    for (int exponent = -27; exponent <= 55; ++exponent) {
        for (int i = 0; i < 300; ++i) {
            const std::uint64_t significand = i < 100   ? random() % 10000000000000000000ULL
                                              : i < 200 ? random() % 100000
                                                        : (random() >> 1) + 1;
            cases.push_back({significand, exponent});
        }
        cases.push_back({9999999999999999999ULL, exponent});
        cases.push_back({1, exponent});
    }
    EXPECT_GT(ExpectFastMatchesReference(cases), 15000);
}

TEST(DecimalParse, FastPathDeclinesWhereItCannotProveTheResult) {
    EXPECT_FALSE(FastDecimalToExtended(false, 1, -28).has_value());
    EXPECT_FALSE(FastDecimalToExtended(false, 1, 56).has_value());
    // The widths of the factors must add to at most 128 bits: 5^55 has 128, 5^54 has 126.
    EXPECT_FALSE(FastDecimalToExtended(false, 1, 55).has_value());
    EXPECT_FALSE(FastDecimalToExtended(false, 4, 54).has_value());
    EXPECT_TRUE(FastDecimalToExtended(false, 3, 54).has_value());
    EXPECT_FALSE(FastDecimalToExtended(false, 9999999999999999999ULL, 28).has_value());
    EXPECT_TRUE(FastDecimalToExtended(false, 9999999999999999999ULL, 27).has_value());
    EXPECT_TRUE(FastDecimalToExtended(true, 1, 54).has_value());
}

// The single of the extended value, which the store of a typed entry gives.
std::optional<float> ReferenceSingle(bool negative, std::uint64_t significand, int decimals) {
    const std::optional<Extended> value = FastDecimalToExtended(negative, significand, -decimals);
    if (!value || std::isinf(static_cast<float>(*value))) {
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

bool SameSingle(std::optional<float> a, std::optional<float> b) {
    return a.has_value() == b.has_value() &&
           (!a || std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b));
}

// Fifteen-digit decimals next to the midpoints between neighbouring singles, where a decimal
// rounded to double first can land on the midpoint and then round to the wrong single; random
// significands of up to 53 bits with every count of decimals; zeros and the sign.
TEST(DecimalParse, StoredDecimalIsTheSingleOfTheExtendedValue) {
    std::mt19937_64 random(0x5106);
    int nearMidpoint = 0;
    int doubleFirstWrong = 0;
    for (int i = 0; i < 200000; ++i) {
        const float single = std::ldexp(1.0f + static_cast<float>(random() % (1u << 23)) * 0x1p-23f,
                                        static_cast<int>(random() % 40) - 10);
        const double next = std::nextafter(single, INFINITY);
        const double midpoint = (static_cast<double>(single) + next) / 2;
        char text[32];
        std::snprintf(text, sizeof text, "%.14e", midpoint);
        std::uint64_t significand = 0;
        for (const char* p = text; *p != 'e'; ++p) {
            if (*p != '.') {
                significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
            }
        }
        const int decimals = 14 - std::atoi(std::strchr(text, 'e') + 1);
        const std::optional<float> expected = ReferenceSingle(false, significand, decimals);
        ASSERT_TRUE(SameSingle(StoredDecimal(false, significand, decimals), expected)) << text;
        if (decimals >= 0 && decimals <= 22) {
            const double nearest = static_cast<double>(significand) / std::pow(10.0, decimals);
            nearMidpoint += std::fabs(nearest - midpoint) <= std::ldexp(std::fabs(midpoint), -52);
            doubleFirstWrong += static_cast<float>(nearest) != *expected;
        }
    }
    // The cases reach the midpoints, and a conversion through double alone would fail some.
    EXPECT_GT(nearMidpoint, 1000);
    EXPECT_GT(doubleFirstWrong, 10);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t significand = random() >> (11 + random() % 53);
        const int decimals = static_cast<int>(random() % 30) - 2;
        const bool negative = random() % 2 == 0;
        ASSERT_TRUE(SameSingle(StoredDecimal(negative, significand, decimals),
                               ReferenceSingle(negative, significand, decimals)))
            << (negative ? "-" : "") << significand << "e-" << decimals;
    }
    EXPECT_TRUE(SameSingle(StoredDecimal(true, 0, 3), -0.0f));
    EXPECT_TRUE(SameSingle(StoredDecimal(false, 0, 0), 0.0f));
    EXPECT_TRUE(SameSingle(StoredDecimal(true, 125, 1), -12.5f));
    EXPECT_TRUE(SameSingle(StoredDecimal(false, 1, 28), std::nullopt));
}

// Zero keeps its sign, and no conversion raises a floating-point flag, exact or not.
TEST(DecimalParse, FastPathKeepsTheSignAndLeavesTheFlagsAlone) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(SameBits(FastDecimalToExtended(true, 0, 5), -0.0L));
    EXPECT_TRUE(SameBits(FastDecimalToExtended(false, 0, -5), 0.0L));
    EXPECT_TRUE(SameBits(FastDecimalToExtended(true, 125, -1), -12.5L));
    EXPECT_TRUE(SameBits(FastDecimalToExtended(false, 1, -1), 0.1L));
    EXPECT_TRUE(SameBits(FastDecimalToExtended(false, 123, -1), 12.3L));
    EXPECT_TRUE(SameBits(FastDecimalToExtended(false, 1, 54), 1E54L));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

// The whole reading, fast or not, against MPFR and against the library's conversion alone:
// long significands (zeros past the nineteenth digit stay on the fast path), many leading
// zeros, exponents at the ends of the fast range and beyond.
TEST(DecimalParse, ParseMatchesTheLibraryAndTheReference) {
    std::mt19937_64 random(0x9A);
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    const auto digits = [&](int count, bool allowNonzero) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>('0' + (allowNonzero ? pick(10) : 0));
        }
        return text;
    };
    int fastRange = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string whole = std::string(static_cast<std::size_t>(pick(3)), '0');
        whole += digits(pick(22), true) + digits(pick(3) == 0 ? pick(25) : 0, false);
        std::string fraction = digits(pick(3) == 0 ? pick(30) : 0, false);
        fraction += digits(pick(22), true) + digits(pick(2) ? pick(25) : 0, false);
        const bool separated = whole.empty() || pick(4) != 0;
        const int exponent = pick(4) == 0 ? pick(80) - 40 : pick(3) == 0 ? pick(120) - 60 : 0;
        std::string text = pick(2) ? "-" : "";
        text += whole + (separated ? "." + fraction : "");
        if (exponent != 0 || pick(4) == 0) {
            text += "e" + std::to_string(exponent);
        }
        const std::string all = whole + (separated ? fraction : "");
        const long scale = exponent - (separated ? static_cast<long>(fraction.size()) : 0);
        fastRange += scale >= -60 && scale <= 60;

        const std::optional<Extended> parsed = ParseDecimal(text, ".");
        const std::optional<long double> expected =
            reference::RoundToExtended(text[0] == '-', all.empty() ? "0" : all, scale);
        ASSERT_TRUE(SameBits(parsed, LibraryParseDecimal(text, "."))) << text;
        // MPFR's zero carries no sign here, so zeros compare by value.
        ASSERT_TRUE(parsed.has_value() == expected.has_value() && (!parsed || *parsed == *expected))
            << text << ": expected " << Hex(expected) << ", got " << Hex(parsed);
    }
    EXPECT_GT(fastRange, 10000);
}

TEST(DecimalParse, ParseAcceptsExactlyTheLibraryPathsEntries) {
    const char* texts[] = {
        "",
        " ",
        ".",
        "-.",
        "+.5",
        "5.",
        "-0",
        "-0.000e7",
        "0e4999",
        "1e",
        "1e+",
        "1e-",
        "E5",
        "- 5",
        "1 ",
        " 1",
        "1e499",
        "1e0499",
        "1e4999",
        "1e5000",
        "1e-4999",
        "1.5.5",
        "1e5.5",
        "12,5",
        "0x10",
        "1d5",
        "1e 5",
        "+-1",
        "000000000000000000000000000012.5000000000000000000000",
        "99999999999999999999",
        "9999999999999999999",
        "0.00000000000000000000000000001",
        "10000000000000000000000000000000000000000000000000000000",
        "1.8446744073709551615e19",
    };
    for (const char* text : texts) {
        EXPECT_TRUE(SameBits(ParseDecimal(text, "."), LibraryParseDecimal(text, "."))) << text;
    }
    EXPECT_TRUE(SameBits(ParseDecimal("12\xD9\xAB"
                                      "5",
                                      "\xD9\xAB"),
                         12.5L));
    EXPECT_FALSE(ParseDecimal("12\xD9", "\xD9\xAB").has_value());
}

} // namespace
} // namespace trevian
