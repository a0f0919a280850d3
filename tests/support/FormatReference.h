#pragma once

#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// The shown text of a finite value worked out from its exact decimal expansion with integers only:
// what the number-text tests and the fuzz oracle compare FormatReal with.
namespace trevian::reference {

// The exact binary value ±mantissa × 2^exponent of a finite number.
struct BinaryValue {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
};

inline BinaryValue DecodeDouble(std::uint64_t bits) {
    BinaryValue value;
    value.negative = (bits >> 63) != 0;
    const auto field = static_cast<int>((bits >> 52) & 0x7FF);
    value.mantissa = bits & 0xFFFFFFFFFFFFFULL;
    if (field != 0) {
        value.mantissa += 1ULL << 52;
    }
    value.exponent = (field == 0 ? 1 : field) - 1075;
    return value;
}

inline BinaryValue DecodeFloat(std::uint32_t bits) {
    BinaryValue value;
    value.negative = (bits >> 31) != 0;
    const auto field = static_cast<int>((bits >> 23) & 0xFF);
    value.mantissa = bits & 0x7FFFFFu;
    if (field != 0) {
        value.mantissa += 1u << 23;
    }
    value.exponent = (field == 0 ? 1 : field) - 150;
    return value;
}

inline BinaryValue DecodeExtended(long double x) {
    BinaryValue value;
    value.negative = std::signbit(x);
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(x), &exponent);
    // The 64 significand bits as an integer: exact, since the fraction lies in [1/2, 1).
    value.mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    value.exponent = exponent - 64;
    return value;
}

struct ReferenceText {
    std::string text;
    // The two roundings give other digits than a single half-up rounding of the exact value.
    bool doubleRoundingMatters = false;
};

namespace detail {

// The full decimal expansion of mantissa × 2^exponent as 0.digits × 10^point. A binary fraction
// always ends: m × 2^-k = m × 5^k / 10^k.
inline void ExactDecimal(const BinaryValue& value, std::string& digits, long& point) {
    mpz_t n;
    mpz_init_set_ui(n, 0);
    mpz_import(n, 1, 1, sizeof value.mantissa, 0, 0, &value.mantissa);
    if (value.exponent >= 0) {
        mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(value.exponent));
    } else {
        mpz_t five;
        mpz_init(five);
        mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-value.exponent));
        mpz_mul(n, n, five);
        mpz_clear(five);
    }
    std::string text(mpz_sizeinbase(n, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, n);
    text.resize(text.find('\0'));
    mpz_clear(n);
    digits = text;
    point = static_cast<long>(text.size()) + (value.exponent < 0 ? value.exponent : 0);
}

// The first `count` digits as an integer, rounded up when `up`; a carry out of the first digit
// moves the point.
inline std::uint64_t Leading(const std::string& digits, std::size_t count, bool up, long& point) {
    std::uint64_t leading = 0;
    for (std::size_t i = 0; i < count; ++i) {
        leading = leading * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
    std::uint64_t limit = 1;
    for (std::size_t i = 0; i < count; ++i) {
        limit *= 10;
    }
    if (up && ++leading == limit) {
        leading /= 10;
        ++point;
    }
    return leading;
}

} // namespace detail

// A finite nonzero magnitude rounded to 18 significant digits, ties to even:
// 0.d1d2…d18 × 10^point, the significand holding d1…d18.
struct EighteenDigitRounding {
    std::uint64_t significand = 0;
    long point = 0;
    // The exact value lay halfway between two 18-digit neighbours.
    bool tie = false;
};

inline EighteenDigitRounding RoundToEighteenDigits(const BinaryValue& value, std::string& exact,
                                                   long& point) {
    detail::ExactDecimal(value, exact, point);
    exact.resize(std::max<std::size_t>(exact.size(), 18), '0');
    const std::string_view tail = std::string_view(exact).substr(18);
    const bool tailBeyondHalf =
        !tail.empty() && tail.find_first_not_of('0', 1) != std::string_view::npos;
    const bool evenTie = exact[17] % 2 == 0;
    const bool up18 =
        !tail.empty() && (tail[0] > '5' || (tail[0] == '5' && (tailBeyondHalf || !evenTie)));
    EighteenDigitRounding rounded;
    rounded.tie = !tail.empty() && tail[0] == '5' && !tailBeyondHalf;
    rounded.point = point;
    rounded.significand = detail::Leading(exact, 18, up18, rounded.point);
    return rounded;
}

inline EighteenDigitRounding RoundToEighteenDigits(const BinaryValue& value) {
    std::string exact;
    long point = 0;
    return RoundToEighteenDigits(value, exact, point);
}

// FormatReal's text: 18 significant digits rounded to nearest, ties to even, then those digits
// rounded half up to 15, shown fixed or with an exponent as the layout rules say.
inline ReferenceText FormatText(const BinaryValue& value, std::string_view separator) {
    if (value.mantissa == 0) {
        return {"0", false};
    }
    std::string exact;
    long point = 0;
    const EighteenDigitRounding rounded = RoundToEighteenDigits(value, exact, point);
    const std::uint64_t eighteen = rounded.significand;
    const long point18 = rounded.point;

    long shownPoint = point18;
    std::uint64_t fifteen = eighteen / 1000;
    if (eighteen % 1000 >= 500 && ++fifteen == 1000000000000000ULL) {
        fifteen /= 10;
        ++shownPoint;
    }
    long singlePoint = point;
    const std::uint64_t single = detail::Leading(exact, 15, exact[15] >= '5', singlePoint);

    ReferenceText result;
    result.doubleRoundingMatters = single != fifteen || singlePoint != shownPoint;

    std::string digits = std::to_string(fifteen);
    digits.erase(digits.find_last_not_of('0') + 1);
    const long length = static_cast<long>(digits.size());
    std::string& text = result.text;
    text = value.negative ? "-" : "";
    if (shownPoint > 15 || shownPoint < -3) {
        text += digits[0];
        if (length > 1) {
            text.append(separator).append(digits, 1);
        }
        text += "E" + std::to_string(shownPoint - 1);
    } else if (shownPoint <= 0) {
        text.append("0").append(separator).append(static_cast<std::size_t>(-shownPoint), '0');
        text += digits;
    } else if (length <= shownPoint) {
        text += digits;
        text.append(static_cast<std::size_t>(shownPoint - length), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(shownPoint));
        text.append(separator).append(digits, static_cast<std::size_t>(shownPoint));
    }
    return result;
}

} // namespace trevian::reference
