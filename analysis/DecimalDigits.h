#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace trevian {

// "00", "01" … "99" in a row: the two digits of every number below 100, for writing digits two at
// a time.
inline constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Exactly eight digits, leading zeros included, of a value below 10^8: value / 10^6 in fixed point
// with 32 bits below the point, whose two digits above it are taken and the rest multiplied by 100
// for the next two. Rounded up by one unit, which keeps every step from falling short, the four
// products give the digits of every such value without a division.
inline void WriteEightDigits(std::uint32_t value, char* digits) {
    // ceil(2^48 / 10^6), and the product shifted back to 32 bits below the point.
    std::uint64_t fixed = ((std::uint64_t{value} * 281474977u) >> 16) + 1;
    const auto pair = [&fixed](char* at) {
        const auto index = static_cast<std::size_t>(fixed >> 32);
        std::memcpy(at, &DigitPairs[2 * index], 2);
        fixed = (fixed & 0xFFFFFFFFu) * 100;
    };
    // Written out: a loop of four is left a loop at -O2, at twice the instructions.
    pair(digits);
    pair(digits + 2);
    pair(digits + 4);
    pair(digits + 6);
}

// A positive number rounded to 18 significant decimal digits: significand × 10^(exponent − 17),
// the significand in [10^17, 10^18). As a written number it reads d1.d2…d18 × 10^exponent.
struct EighteenDigits {
    std::uint64_t significand = 0;
    int exponent = 0;

    friend bool operator==(const EighteenDigits&, const EighteenDigits&) = default;
};

// The rounding to nearest, ties to even, of the exact binary value of a positive finite double:
// the fast path where it is proven exact, the library's conversion elsewhere.
EighteenDigits RoundToEighteenDigits(double magnitude);

// The same rounding in exact integer arithmetic (128-bit products and multi-limb powers of five),
// or nullopt for magnitudes of 10^45 and above, where it would need a long division. Every float
// and every double below 10^45 is covered.
std::optional<EighteenDigits> FastEighteenDigits(double magnitude);

// The same rounding of a positive finite float, by one product with a power of five where the
// float lies in [10^-10, 10^18), the values of the tables, and by FastEighteenDigits elsewhere.
EighteenDigits FloatEighteenDigits(float magnitude);

// The same rounding by the C++ library's exact conversion (std::to_chars), for every magnitude.
EighteenDigits LibraryEighteenDigits(double magnitude);

// The eighteen decimal digits of a significand in [10^17, 10^18), most significant first.
void WriteEighteenDigits(std::uint64_t significand, char* digits);

} // namespace trevian
