/*
 * Works out the text a finite floating-point number should be shown as, with exact integers doing
 * the decimal work. The decoders split a number into sign, integer mantissa and power of two.
 * ExpectedText has that expanded to its full decimal digits and rounded to 18, then rounds those
 * to 15 and picks plain or exponent notation. Digits and point travel together, read as 0.digits ×
 * 10^point, so a carry in either rounding must adjust both.
 */
#include "FormatOracle.h"

#include <gmp.h>

#include <algorithm>
#include <cmath>

namespace trevian::fuzz {

namespace {

// The full decimal expansion of mantissa × 2^exponent as 0.digits × 10^point. A binary fraction
// always ends: m × 2^-k = m × 5^k / 10^k.
void ExactDecimal(const BinaryValue& value, std::string& digits, long& point) {
    mpz_t n;
    mpz_init_set_ui(n, 0);
    // Imported as one native-endian 64-bit word, because the unsigned long that mpz_set_ui takes
    // has only 32 bits on some platforms.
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
    // mpz_sizeinbase may overestimate by one in base 10, so the string is cut at the terminator
    // GMP wrote.
    text.resize(text.find('\0'));
    mpz_clear(n);
    digits = text;
    // Dividing by 10^k only moves the point: 12.5 as 25 × 2^-1 gives the digits 125 and the point
    // 3 - 1 = 2.
    point = static_cast<long>(text.size()) + (value.exponent < 0 ? value.exponent : 0);
}

} // namespace

BinaryValue DecodeDouble(std::uint64_t bits) {
    BinaryValue value;
    value.negative = (bits >> 63) != 0;
    const auto field = static_cast<int>((bits >> 52) & 0x7FF);
    value.mantissa = bits & 0xFFFFFFFFFFFFFULL;
    if (field != 0) {
        value.mantissa += 1ULL << 52;
    }
    // 1075 is the bias 1023 plus the 52 fraction bits. Field 0, the subnormals, shares the scale
    // of field 1 but gets no implicit leading bit.
    value.exponent = (field == 0 ? 1 : field) - 1075;
    return value;
}

BinaryValue DecodeFloat(std::uint32_t bits) {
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

BinaryValue DecodeExtended(long double x) {
    BinaryValue value;
    value.negative = std::signbit(x);
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(x), &exponent);
    // The 64 significand bits as an integer: exact, since the fraction lies in [1/2, 1).
    value.mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    value.exponent = exponent - 64;
    return value;
}

DecimalDigits ExpectedEighteenDigits(const BinaryValue& value) {
    std::string exact;
    long point = 0;
    ExactDecimal(value, exact, point);

    // First rounding: 18 significant digits, to nearest, ties to even. All 18-digit counts fit
    // 64 bits.
    constexpr std::uint64_t ten18 = 1000000000000000000ULL;
    exact.resize(std::max<std::size_t>(exact.size(), 18), '0');
    std::uint64_t eighteen = 0;
    for (std::size_t i = 0; i < 18; ++i) {
        eighteen = eighteen * 10 + static_cast<std::uint64_t>(exact[i] - '0');
    }
    const std::string_view tail = std::string_view(exact).substr(18);
    bool up = false;
    if (!tail.empty()) {
        const bool restZero = tail.find_first_not_of('0', 1) == std::string_view::npos;
        // An exact tie goes up only when the 18-digit count is odd; a nonzero digit after the 5
        // makes it more than half.
        up = tail[0] > '5' || (tail[0] == '5' && (!restZero || eighteen % 2 == 1));
    }
    // Eighteen nines carry to 10^18, which becomes 10^17 with the point one higher.
    if (up && ++eighteen == ten18) {
        eighteen /= 10;
        ++point;
    }
    return {eighteen, point};
}

std::string ExpectedText(const BinaryValue& value, std::string_view separator) {
    // Returns before the sign is looked at, so negative zero shows as 0.
    if (value.mantissa == 0) {
        return "0";
    }
    const DecimalDigits rounded = ExpectedEighteenDigits(value);
    const std::uint64_t eighteen = rounded.significand;
    long point = rounded.point;

    // Second rounding, of those 18 digits only: 15 digits, half up.
    constexpr std::uint64_t ten15 = 1000000000000000ULL;
    std::uint64_t fifteen = eighteen / 1000;
    if (eighteen % 1000 >= 500 && ++fifteen == ten15) {
        fifteen /= 10;
        ++point;
    }
    std::string digits = std::to_string(fifteen);
    digits.erase(digits.find_last_not_of('0') + 1);

    const long length = static_cast<long>(digits.size());
    std::string text = value.negative ? "-" : "";
    // The printed exponent is point - 1. 1E14 has point 15 and stays plain, while 1E15 has point
    // 16. At the small end 0.0001 has point -3 and stays plain, while 0.00001 has point -4 and
    // becomes 1E-5.
    if (point > 15 || point < -3) {
        text += digits[0];
        if (length > 1) {
            text.append(separator).append(digits, 1);
        }
        text += "E" + std::to_string(point - 1);
    } else if (point <= 0) {
        text.append("0").append(separator).append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else if (length <= point) {
        text += digits;
        text.append(static_cast<std::size_t>(point - length), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(point));
        text.append(separator).append(digits, static_cast<std::size_t>(point));
    }
    return text;
}

} // namespace trevian::fuzz
