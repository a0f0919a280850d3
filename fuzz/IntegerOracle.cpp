/*
 * Decides independently what 32-bit value an integer text stands for, or that it must be refused.
 * ExpectedInteger skips leading spaces and lets the prefix choose between the hexadecimal and
 * decimal readers. Both check the alphabet first, then drop leading zeros and limit the length, so
 * the 64-bit accumulation that follows cannot overflow.
 */
#include "fuzz/IntegerOracle.h"

#include <algorithm>
#include <cstdint>

namespace trevian::fuzz {

namespace {

constexpr std::string_view decimalDigits = "0123456789";
constexpr std::string_view hexDigits = "0123456789abcdefABCDEF";

// True for an empty text, so callers test for emptiness themselves.
bool AllOf(std::string_view text, std::string_view alphabet) {
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// A digit's value is its place in the alphabet; the upper-case hex letters follow the lower-case.
std::int64_t DigitValue(char c, std::string_view alphabet) {
    const auto index = static_cast<std::int64_t>(alphabet.find(c));
    // Upper-case A sits at index 16 and F at 21, so subtracting 6 gives 10 and 15.
    return index >= 16 ? index - 6 : index;
}

std::optional<std::int32_t> Hexadecimal(std::string_view digits) {
    if (digits.empty() || !AllOf(digits, hexDigits)) {
        return std::nullopt;
    }
    const std::string_view significant = WithoutLeadingZeros(digits);
    // Counted without leading zeros, so nine digits such as 000000001 still pass.
    if (significant.size() > 8) {
        return std::nullopt;
    }
    // Held in 64 bits so that patterns with the top bit set stay positive until converted:
    // FFFFFFFF is 4294967295, and subtracting 2^32 gives -1.
    std::int64_t pattern = 0;
    for (const char c : significant) {
        pattern = pattern * 16 + DigitValue(c, hexDigits);
    }
    // The eight digits are a two's complement bit pattern.
    return static_cast<std::int32_t>(pattern >= 0x80000000LL ? pattern - 0x100000000LL : pattern);
}

std::optional<std::int32_t> Decimal(std::string_view body) {
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || !AllOf(body, decimalDigits)) {
        return std::nullopt;
    }
    const std::string_view significant = WithoutLeadingZeros(body);
    // Ten digits fit 64 bits with room to spare; more cannot be a 32-bit value.
    if (significant.size() > 10) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (const char c : significant) {
        magnitude = magnitude * 10 + DigitValue(c, decimalDigits);
    }
    // The sign is applied before the range check, because -2147483648 is valid while its magnitude
    // alone is out of range.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < -2147483648LL || value > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> ExpectedInteger(std::string_view text) {
    // Only spaces are skipped. A leading tab stays in the body and is refused as a non-digit, as
    // is a trailing space.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view body = text.substr(start);
    if (body.starts_with("0x") || body.starts_with("0X")) {
        return Hexadecimal(body.substr(2));
    }
    if (body.front() == '$' || body.front() == 'x' || body.front() == 'X') {
        return Hexadecimal(body.substr(1));
    }
    // A sign before a hex prefix also ends up here, and -$7CF is refused because $ is not a
    // decimal digit.
    return Decimal(body);
}

} // namespace trevian::fuzz
