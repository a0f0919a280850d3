#include "analysis/Power.h"
#include "analysis/ExtendedPower.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "analysis/MpfrDouble.h"

namespace trevian {

// glibc's powl on x86-64 is documented accurate to 1 ulp of the 64-bit significand (MinGW's to 4
// within the range AccurateExtendedPower accepts). A double's rounding boundary is the midpoint
// between two doubles, 1024 such ulps from each; an estimate more than Margin of them away from
// it rounds to the same double as the true power does. The margin is 32 times glibc's documented
// error, and the tests compare with MPFR on millions of bases.
constexpr std::uint64_t Margin = 32;

bool FastPower(double base, double exponent, double& result) {
    // Positive finite bases only, and results well inside the normal doubles: there the grid of
    // doubles and the extended one line up bit for bit.
    if (!(base > 0) || !std::isfinite(base) || !std::isfinite(exponent)) {
        return false;
    }
    // Under an emulator that carries long double at double precision (valgrind does), or with
    // the x87 precision control lowered, the estimate has no bits to spare: MPFR then decides.
    volatile long double one = 1;
    if (one + 0x1p-63L == one) {
        return false;
    }
    long double estimate = 0;
    if (!AccurateExtendedPower(base, exponent, estimate) ||
        !(estimate > 0x1p-1000L && estimate < 0x1p1000L)) {
        return false;
    }
    // The 64-bit significand of the estimate: its low 11 bits are below a double's last bit.
    std::uint64_t significand;
    std::memcpy(&significand, &estimate, sizeof significand);
    constexpr int belowDouble =
        std::numeric_limits<long double>::digits - std::numeric_limits<double>::digits;
    constexpr std::uint64_t half = std::uint64_t{1} << (belowDouble - 1);
    const std::uint64_t low = significand & ((std::uint64_t{1} << belowDouble) - 1);
    const std::uint64_t fromMidpoint = low > half ? low - half : half - low;
    if (fromMidpoint <= Margin) {
        return false;
    }
    result = static_cast<double>(estimate);
    return true;
}

double MpfrPower(double base, double exponent) {
    return MpfrRounded(&MpfrLibrary::pow, base, exponent);
}

double Power(double base, double exponent, const MathErrorSink& reportMathError) {
    if (base < 0 && std::isfinite(exponent) && exponent != std::trunc(exponent)) {
        const std::string message = "pow: DOMAIN error";
        if (reportMathError) {
            reportMathError(message);
        } else {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (double fast; FastPower(base, exponent, fast)) {
        return fast;
    }
    return MpfrPower(base, exponent);
}

} // namespace trevian
