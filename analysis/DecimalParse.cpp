#include "analysis/DecimalParse.h"
#include "analysis/CNumberText.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace trevian {

namespace {

// __extension__: the 128-bit integer is a GCC and clang extension, which -Wpedantic would flag.
__extension__ typedef unsigned __int128 Wide;

static_assert(sizeof(Extended) == 16, "the extended value is stored in 16 bytes");

// 5^55 is the largest power of five below 2^128; a product with it must fit 128 bits too.
constexpr int MaxFivePower = 55;

constexpr std::array<Wide, MaxFivePower + 1> MakePowersOfFive() {
    std::array<Wide, MaxFivePower + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) {
        powers[i] = powers[i - 1] * 5;
    }
    return powers;
}

constexpr std::array<Wide, MaxFivePower + 1> Fives = MakePowersOfFive();

// The divisions need 5^p in 64 bits.
constexpr int MaxDivisorPower = 27;
static_assert(Fives[MaxDivisorPower] >> 63 == 0 && Fives[MaxDivisorPower + 1] >> 64 != 0);

int BitWidth(Wide value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    return high != 0 ? 64 + std::bit_width(high)
                     : std::bit_width(static_cast<std::uint64_t>(value));
}

// ±value × 2^exponent, with sticky telling that a nonzero part below value was cut off, rounded
// to the 64-bit significand, ties to even. The result is built from its fields, so no
// floating-point operation runs and no flag is raised.
std::optional<Extended> RoundToExtended(bool negative, Wide value, bool sticky, int exponent) {
    const int width = BitWidth(value);
    std::uint64_t significand = 0;
    if (width <= 64) {
        significand = static_cast<std::uint64_t>(value) << (64 - width);
        exponent -= 64 - width;
    } else {
        const int drop = width - 64;
        significand = static_cast<std::uint64_t>(value >> drop);
        const Wide rest = value & ((Wide{1} << drop) - 1);
        const Wide half = Wide{1} << (drop - 1);
        const bool up = rest > half || (rest == half && (sticky || (significand & 1) != 0));
        exponent += drop;
        if (up && ++significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    // The 64-bit significand carries its leading one: value = significand / 2^63 × 2^(biased -
    // 16383).
    const int biased = exponent + 63 + 16383;
    if (biased < 1 || biased > 0x7FFE) {
        return std::nullopt;
    }
    const std::array<std::uint64_t, 2> fields = {significand, static_cast<std::uint64_t>(biased) |
                                                                  (negative ? 0x8000U : 0U)};
    return std::bit_cast<Extended>(fields);
}

// A real entry split into its parts; the digit runs point into the text.
struct RealEntry {
    bool negative = false;
    std::string_view whole;
    bool separated = false;
    std::string_view fraction;
    bool hasExponent = false;
    bool negativeExponent = false;
    int exponent = 0; // below 5000
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view DigitRun(std::string_view text, std::size_t& pos) {
    const std::size_t first = pos;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
    }
    return text.substr(first, pos - first);
}

std::optional<RealEntry> ScanRealEntry(std::string_view text, std::string_view separator) {
    RealEntry entry;
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        entry.negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t mantissaStart = pos;
    entry.whole = DigitRun(text, pos);
    if (text.substr(pos, separator.size()) == separator) {
        pos += separator.size();
        entry.separated = true;
        entry.fraction = DigitRun(text, pos);
    }
    if (pos == mantissaStart) {
        return std::nullopt;
    }

    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        entry.hasExponent = true;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            entry.negativeExponent = text[pos] == '-';
            ++pos;
        }
        // Digits are taken only while the exponent is below 500, so it stays under 5000 and
        // a longer exponent leaves a digit behind, which is refused below.
        for (; pos < size && IsDigit(text[pos]) && entry.exponent < 500; ++pos) {
            entry.exponent = entry.exponent * 10 + (text[pos] - '0');
        }
    }

    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos != size) {
        return std::nullopt;
    }
    return entry;
}

// The entry as significand × 10^exponent with at most 19 significant digits, which fit 64 bits;
// nullopt when a nonzero digit lies beyond them.
struct ShortDecimal {
    std::uint64_t significand = 0;
    long long exponent = 0;
};

std::optional<ShortDecimal> Shorten(const RealEntry& entry) {
    ShortDecimal decimal;
    int kept = 0;
    for (const char c : entry.whole) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (kept == 0 && digit == 0) {
            continue;
        }
        if (kept < 19) {
            decimal.significand = decimal.significand * 10 + digit;
            ++kept;
        } else if (digit != 0) {
            return std::nullopt;
        } else {
            ++decimal.exponent;
        }
    }
    for (const char c : entry.fraction) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (kept < 19) {
            if (kept > 0 || digit != 0) {
                decimal.significand = decimal.significand * 10 + digit;
                ++kept;
            }
            --decimal.exponent;
        } else if (digit != 0) {
            return std::nullopt;
        }
    }
    decimal.exponent += entry.negativeExponent ? -entry.exponent : entry.exponent;
    return decimal;
}

std::optional<Extended> LibraryConvert(const RealEntry& entry) {
    // The number is rewritten as "[-]digits[.digits]e[-]exponent" for the C library.
    std::string canonical;
    canonical.reserve(entry.whole.size() + entry.fraction.size() + 16);
    if (entry.negative) {
        canonical += '-';
    }
    canonical += '0';
    canonical += entry.whole;
    if (entry.separated) {
        canonical += '.';
        canonical += entry.fraction;
    }
    if (entry.hasExponent) {
        canonical += 'e';
        if (entry.negativeExponent) {
            canonical += '-';
        }
        canonical += std::to_string(entry.exponent);
    }

    // glibc rounds correctly to nearest even, including into the subnormal range. The conversion
    // neither traps nor leaves its inexact or underflow flags for the checked arithmetic.
    const int savedErrno = errno;
    errno = 0;
    const Extended value = ReadCNumber(canonical.c_str());
    const bool overflow = errno == ERANGE && std::isinf(value);
    errno = savedErrno;
    if (overflow) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Extended> FastDecimalToExtended(bool negative, std::uint64_t significand,
                                              int exponent) {
    if (significand == 0) {
        return negative ? -0.0L : 0.0L;
    }
    if (exponent >= 0) {
        // The product is exact, so a single rounding to 64 bits is the correct one.
        if (exponent > MaxFivePower ||
            std::bit_width(significand) + BitWidth(Fives[exponent]) > 128) {
            return std::nullopt;
        }
        return RoundToExtended(negative, significand * Fives[exponent], false, exponent);
    }
    const int power = -exponent;
    if (power > MaxDivisorPower) {
        return std::nullopt;
    }
    // significand × 2^shift / 5^power has at least 65 bits above the remainder, so the remainder
    // only decides ties.
    const int shift = 128 - std::bit_width(significand);
    const auto divisor = static_cast<std::uint64_t>(Fives[power]);
    const Wide numerator = static_cast<Wide>(significand) << shift;
    const Wide quotient = numerator / divisor;
    const bool sticky = numerator - quotient * divisor != 0;
    return RoundToExtended(negative, quotient, sticky, -shift - power);
}

std::optional<float> StoredDecimal(bool negative, std::uint64_t significand, int decimals) {
    if (significand == 0) {
        return negative ? -0.0f : 0.0f;
    }
    // Both operands exact in double, so the quotient is the double nearest the decimal. Rounded
    // twice, to double and then to single, it lands where the extended value rounds unless it
    // is within one unit of double of a midpoint between singles: a single has 29 bits fewer, so
    // a midpoint sits at 2^28 in the low 29 bits, and the extended value and the decimal are
    // then both on the double's side of it.
    static constexpr std::array<double, 23> PowersOfTen = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (decimals >= 0 && decimals < static_cast<int>(PowersOfTen.size()) &&
        significand < (std::uint64_t{1} << 53)) {
        const double quotient =
            static_cast<double>(significand) / PowersOfTen[static_cast<std::size_t>(decimals)];
        const std::uint64_t low = std::bit_cast<std::uint64_t>(quotient) & ((1u << 29) - 1);
        constexpr std::uint64_t midpoint = 1u << 28;
        if ((low > midpoint ? low - midpoint : midpoint - low) > 1) {
            const auto stored = static_cast<float>(quotient);
            return negative ? -stored : stored;
        }
    }
    const std::optional<Extended> value = FastDecimalToExtended(negative, significand, -decimals);
    if (!value) {
        return std::nullopt;
    }
    const auto stored = static_cast<float>(*value);
    if (std::isinf(stored)) {
        // Beyond the singles the store fails; the caller reads such a cell in full.
        return std::nullopt;
    }
    return stored;
}

std::optional<Extended> ParseDecimal(std::string_view text, std::string_view separator) {
    const std::optional<RealEntry> entry = ScanRealEntry(text, separator);
    if (!entry) {
        return std::nullopt;
    }
    if (const std::optional<ShortDecimal> decimal = Shorten(*entry)) {
        if (decimal->significand == 0) {
            return entry->negative ? -0.0L : 0.0L;
        }
        if (decimal->exponent >= -MaxDivisorPower && decimal->exponent <= MaxFivePower) {
            if (const std::optional<Extended> value = FastDecimalToExtended(
                    entry->negative, decimal->significand, static_cast<int>(decimal->exponent))) {
                return value;
            }
        }
    }
    return LibraryConvert(*entry);
}

std::optional<Extended> LibraryParseDecimal(std::string_view text, std::string_view separator) {
    const std::optional<RealEntry> entry = ScanRealEntry(text, separator);
    if (!entry) {
        return std::nullopt;
    }
    return LibraryConvert(*entry);
}

} // namespace trevian
