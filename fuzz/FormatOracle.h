#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevian::fuzz {

// The exact binary value ±mantissa × 2^exponent of a finite number.
struct BinaryValue {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
};

BinaryValue DecodeDouble(std::uint64_t bits);
BinaryValue DecodeFloat(std::uint32_t bits);
BinaryValue DecodeExtended(long double value);

// A positive value rounded to 18 significant digits: 0.d1d2…d18 × 10^point, the significand
// holding d1…d18.
struct DecimalDigits {
    std::uint64_t significand = 0;
    long point = 0;
};

// The 18-digit rounding, ties to even, of a finite nonzero value's magnitude, from its exact
// decimal expansion.
DecimalDigits ExpectedEighteenDigits(const BinaryValue& value);

// The shown text of a finite value, computed from its exact decimal expansion with integer
// arithmetic only.
std::string ExpectedText(const BinaryValue& value, std::string_view separator);

} // namespace trevian::fuzz
