#include "analysis/DecimalDigits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>

namespace trevian {

namespace {

// __extension__: the 128-bit integer is a GCC and clang extension, which -Wpedantic would flag.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t Ten17 = 100000000000000000ULL;
constexpr std::uint64_t Ten18 = 1000000000000000000ULL;
constexpr std::uint64_t Ten19 = 10000000000000000000ULL;

// The smallest subnormal double needs 10^341 to reach 18 digits; the margin covers the first
// estimate of the decimal exponent being one too low.
constexpr int MaxFivePower = 345;
constexpr int FiveLimbs = 13; // 5^345 < 2^802

// The powers of five as little-endian 64-bit limbs, computed by the compiler.
struct PowersOfFive {
    std::uint64_t limbs[MaxFivePower + 1][FiveLimbs];
    int count[MaxFivePower + 1];
};

constexpr PowersOfFive MakePowersOfFive() {
    PowersOfFive table{};
    table.limbs[0][0] = 1;
    table.count[0] = 1;
    for (int q = 1; q <= MaxFivePower; ++q) {
        int count = table.count[q - 1];
        std::uint64_t carry = 0;
        for (int i = 0; i < count; ++i) {
            const Wide product = static_cast<Wide>(table.limbs[q - 1][i]) * 5 + carry;
            table.limbs[q][i] = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
        if (carry != 0) {
            table.limbs[q][count++] = carry;
        }
        table.count[q] = count;
    }
    return table;
}

constexpr PowersOfFive Fives = MakePowersOfFive();
static_assert(Fives.count[27] == 1 && Fives.limbs[27][0] == 7450580596923828125ULL);

// What the truncation to an integer left behind, against one half.
enum class Rest { Zero, BelowHalf, Half, AboveHalf };

struct Truncated {
    std::uint64_t whole; // saturated to the largest value when it does not fit 64 bits
    Rest rest;
};

constexpr Truncated TooLarge{std::numeric_limits<std::uint64_t>::max(), Rest::Zero};

Rest Classify(bool halfBit, bool belowHalf) {
    if (halfBit) {
        return belowHalf ? Rest::AboveHalf : Rest::Half;
    }
    return belowHalf ? Rest::BelowHalf : Rest::Zero;
}

// product × 2^shift truncated, for a product that fits 128 bits (5^q of one limb).
Truncated ScaleNarrow(Wide product, int shift) {
    if (shift >= 0) {
        if ((product >> (64 - std::min(shift, 64))) != 0) {
            return TooLarge;
        }
        return {static_cast<std::uint64_t>(product) << shift, Rest::Zero};
    }
    const int drop = -shift;
    if (drop >= 128) {
        return {0, Rest::BelowHalf};
    }
    if ((product >> drop >> 64) != 0) {
        return TooLarge;
    }
    const Wide rest = product & ((Wide{1} << drop) - 1);
    const Wide half = Wide{1} << (drop - 1);
    return {static_cast<std::uint64_t>(product >> drop),
            Classify(rest >= half, rest != half && rest != 0)};
}

// m × 5^q × 2^shift, q >= 0, truncated: the whole product is formed exactly in limbs.
Truncated ScaleUp(std::uint64_t m, int q, int shift) {
    const int n = Fives.count[q];
    if (n == 1) {
        return ScaleNarrow(static_cast<Wide>(Fives.limbs[q][0]) * m, shift);
    }
    std::uint64_t product[FiveLimbs + 1];
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        const Wide part = static_cast<Wide>(Fives.limbs[q][i]) * m + carry;
        product[i] = static_cast<std::uint64_t>(part);
        carry = static_cast<std::uint64_t>(part >> 64);
    }
    product[n] = carry;
    int size = n + 1;
    while (size > 1 && product[size - 1] == 0) {
        --size;
    }
    const int bits = 64 * (size - 1) + std::bit_width(product[size - 1]);

    if (shift >= 0) {
        if (bits + shift > 64) {
            return TooLarge;
        }
        return {product[0] << shift, Rest::Zero};
    }
    const int drop = -shift;
    if (bits - drop > 64) {
        return TooLarge;
    }
    if (drop >= bits) {
        // Below one: not reached by any magnitude, whose 18 digits always stay above 10^17.
        return {0, Rest::BelowHalf};
    }
    const int limb = drop / 64;
    const int offset = drop % 64;
    std::uint64_t whole = product[limb] >> offset;
    if (offset != 0 && limb + 1 < size) {
        whole |= product[limb + 1] << (64 - offset);
    }
    const int halfLimb = (drop - 1) / 64;
    const int halfOffset = (drop - 1) % 64;
    const bool halfBit = ((product[halfLimb] >> halfOffset) & 1) != 0;
    bool belowHalf = (product[halfLimb] & ((std::uint64_t{1} << halfOffset) - 1)) != 0;
    for (int i = 0; i < halfLimb && !belowHalf; ++i) {
        belowHalf = product[i] != 0;
    }
    return {whole, Classify(halfBit, belowHalf)};
}

// m × 2^shift / 5^p for 0 < p <= 27, where 5^p fits 64 bits: one 128-by-64-bit division.
Truncated ScaleDown(std::uint64_t m, int p, int shift) {
    if (shift < 0 || std::bit_width(m) + shift > 128) {
        return TooLarge;
    }
    const std::uint64_t divisor = Fives.limbs[p][0];
    const Wide numerator = static_cast<Wide>(m) << shift;
    const Wide quotient = numerator / divisor;
    if ((quotient >> 64) != 0) {
        return TooLarge;
    }
    // The divisor is odd, so the remainder is never exactly one half.
    const auto remainder = static_cast<std::uint64_t>(numerator - quotient * divisor);
    const Rest rest = remainder == 0             ? Rest::Zero
                      : 2 * remainder < divisor  ? Rest::BelowHalf
                      : 2 * remainder == divisor ? Rest::Half
                                                 : Rest::AboveHalf;
    return {static_cast<std::uint64_t>(quotient), rest};
}

// Exactly nine digits, leading zeros included, of a value below 10^9.
void WriteNineDigits(std::uint32_t value, char* digits) {
    for (int i = 7; i > 0; i -= 2) {
        const std::uint32_t pair = value % 100;
        value /= 100;
        digits[i] = DigitPairs[2 * pair];
        digits[i + 1] = DigitPairs[2 * pair + 1];
    }
    digits[0] = static_cast<char>('0' + value);
}

// whole / 10 and what is left of it: the dropped digit d and the earlier rest r make (d + r) / 10.
Truncated DropLastDigit(Truncated value) {
    const std::uint64_t digit = value.whole % 10;
    Rest rest = Rest::AboveHalf;
    if (digit < 5) {
        rest = digit == 0 && value.rest == Rest::Zero ? Rest::Zero : Rest::BelowHalf;
    } else if (digit == 5 && value.rest == Rest::Zero) {
        rest = Rest::Half;
    }
    return {value.whole / 10, rest};
}

} // namespace

std::optional<EighteenDigits> FastEighteenDigits(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (field != 0) {
        m |= std::uint64_t{1} << 52;
    }
    if ((bits >> 63) != 0 || field == 0x7FF || m == 0) {
        return std::nullopt;
    }
    // magnitude = m × 2^e, and 2^top <= magnitude < 2^(top + 1).
    const int e = (field == 0 ? 1 : field) - 1075;
    const int top = e + std::bit_width(m) - 1;
    // floor(top × log10 2), or one off near a power of ten: corrected below by the digits.
    int exponent = (top * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // magnitude × 10^q has its decimal point after the eighteenth or the nineteenth digit.
        const int q = 17 - exponent;
        if (q > MaxFivePower || q < -27) {
            return std::nullopt;
        }
        Truncated scaled = q >= 0 ? ScaleUp(m, q, e + q) : ScaleDown(m, -q, e + q);
        if (scaled.whole >= Ten19) {
            ++exponent;
            continue;
        }
        if (scaled.whole < Ten17) {
            --exponent;
            continue;
        }
        if (scaled.whole >= Ten18) {
            // One digit too many: dropping it exactly spares a second scaling.
            scaled = DropLastDigit(scaled);
            ++exponent;
        }
        std::uint64_t significand = scaled.whole;
        if (scaled.rest == Rest::AboveHalf || (scaled.rest == Rest::Half && significand % 2 == 1)) {
            ++significand;
        }
        if (significand == Ten18) {
            significand = Ten17;
            ++exponent;
        }
        return EighteenDigits{significand, exponent};
    }
    return std::nullopt;
}

namespace {

// For the binades of floats from 2^FirstBinade to 2^(LastBinade + 1): the decimal exponent of the
// binade's lowest value and the least significand (of 24 bits) from which the values reach the
// next power of ten, or 2^24 when none does. Found by exact integer comparison at compile time.
constexpr int FirstBinade = -40;
constexpr int LastBinade = 63;

struct FloatBinade {
    std::uint32_t nextPower;
    int exponent;
};

// m × 2^e >= 10^p, compared exactly: within the binades above both sides stay below 2^128.
constexpr bool AtLeastPowerOfTen(std::uint64_t m, int e, int p) {
    Wide left = m;
    Wide right = 1;
    for (int i = 0; i < e; ++i) {
        left *= 2;
    }
    for (int i = 0; i < -e; ++i) {
        right *= 2;
    }
    for (int i = 0; i < -p; ++i) {
        left *= 10;
    }
    for (int i = 0; i < p; ++i) {
        right *= 10;
    }
    return left >= right;
}

constexpr std::array<FloatBinade, LastBinade - FirstBinade + 1> FloatBinades = [] {
    std::array<FloatBinade, LastBinade - FirstBinade + 1> binades{};
    for (int binade = FirstBinade; binade <= LastBinade; ++binade) {
        const int e = binade - 23;
        constexpr std::uint64_t low = std::uint64_t{1} << 23;
        int exponent = -20;
        while (AtLeastPowerOfTen(low, e, exponent + 1)) {
            ++exponent;
        }
        std::uint64_t first = low, last = low << 1; // the answer is in [first, last]
        while (first < last) {
            const std::uint64_t middle = (first + last) / 2;
            if (AtLeastPowerOfTen(middle, e, exponent + 1)) {
                last = middle;
            } else {
                first = middle + 1;
            }
        }
        binades[static_cast<std::size_t>(binade - FirstBinade)] = {
            static_cast<std::uint32_t>(first), exponent};
    }
    return binades;
}();
static_assert(FloatBinades[0 - FirstBinade].exponent == 0 &&
              FloatBinades[0 - FirstBinade].nextPower == std::uint32_t{1} << 24);
// 2^3 = 8 <= 10 < 16: from 10 = 10485760 × 2^-20 the binade has exponent 1.
static_assert(FloatBinades[3 - FirstBinade].exponent == 0 &&
              FloatBinades[3 - FirstBinade].nextPower == 10485760);

} // namespace

EighteenDigits FloatEighteenDigits(float magnitude) {
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const auto field = static_cast<int>(bits >> 23);
    const int binade = field - 127;
    if (binade >= FirstBinade && binade <= LastBinade) {
        const std::uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
        const FloatBinade& info = FloatBinades[static_cast<std::size_t>(binade - FirstBinade)];
        const int exponent = info.exponent + (m >= info.nextPower ? 1 : 0);
        // magnitude × 10^q = m × 5^q × 2^(e + q) lies in [10^17, 10^18), e = binade − 23.
        const int q = 17 - exponent;
        if (q >= 0 && q <= 27) {
            const Wide product = static_cast<Wide>(Fives.limbs[q][0]) * m;
            const int shift = binade - 23 + q;
            std::uint64_t significand = 0;
            if (shift >= 0) {
                // Then the product is below 10^18 and exact.
                significand = static_cast<std::uint64_t>(product) << shift;
            } else {
                // Ties to even: adding half less one, and one more when the kept part is odd,
                // carries exactly when the dropped part is above half or half at an odd value.
                // The product is below 2^87 and the result above 2^56, so at most 30 bits drop.
                const int drop = -shift;
                const Wide half = Wide{1} << (drop - 1);
                const Wide odd = (product >> drop) & 1;
                significand = static_cast<std::uint64_t>((product + half - 1 + odd) >> drop);
            }
            if (significand == Ten18) {
                return {Ten17, exponent + 1};
            }
            return {significand, exponent};
        }
    }
    return RoundToEighteenDigits(magnitude);
}

EighteenDigits LibraryEighteenDigits(double magnitude) {
    // libstdc++ converts exactly and rounds ties to even: "d.ddddddddddddddddde±x".
    char buffer[40];
    const auto converted =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
    EighteenDigits result;
    result.significand = static_cast<std::uint64_t>(buffer[0] - '0');
    for (int i = 2; i < 19; ++i) {
        result.significand = result.significand * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    }
    const char* exponentText = buffer + 20;
    if (*exponentText == '+') {
        ++exponentText;
    }
    std::from_chars(exponentText, converted.ptr, result.exponent);
    return result;
}

EighteenDigits RoundToEighteenDigits(double magnitude) {
    if (const std::optional<EighteenDigits> fast = FastEighteenDigits(magnitude)) {
        return *fast;
    }
    return LibraryEighteenDigits(magnitude);
}

void WriteEighteenDigits(std::uint64_t significand, char* digits) {
    // Two independent halves of nine digits in 32-bit arithmetic, two digits a step: about a third
    // of the time std::to_chars takes, which also measures the length first.
    const auto high = static_cast<std::uint32_t>(significand / 1000000000);
    const auto low = static_cast<std::uint32_t>(significand % 1000000000);
    WriteNineDigits(high, digits);
    WriteNineDigits(low, digits + 9);
}

} // namespace trevian
