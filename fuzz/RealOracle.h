#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevian::fuzz {

// A real entry reduced to sign, decimal digits and a power of ten: ±digits × 10^exponent.
struct DecimalNumber {
    bool negative = false;
    std::string digits; // never empty
    long exponent = 0;
};

// Reads a real entry by the grammar of real entries alone; nullopt when the text must be refused
// whatever its value.
std::optional<DecimalNumber> ReadRealEntry(std::string_view text, std::string_view separator);

// The number correctly rounded to the extended format (64-bit significand, gradual underflow),
// or nullopt when it lies beyond the extended range.
std::optional<long double> RoundToExtended(const DecimalNumber& number);

} // namespace trevian::fuzz
