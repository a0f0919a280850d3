#pragma once

#include <mpfr.h>

#include <optional>
#include <stdexcept>
#include <string>

// The correctly rounded extended value of a decimal number, from MPFR: what the number-text tests
// and the fuzz oracle compare ParseReal with.
namespace trevian::reference {

// MPFR counts exponents for a significand in [1/2, 1): the extended format's smallest subnormal
// 2^-16445 is 0.5 * 2^-16444, and its largest finite value lies below 2^16384.
class ExtendedRange {
public:
    ExtendedRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    ~ExtendedRange() {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    ExtendedRange(const ExtendedRange&) = delete;
    ExtendedRange& operator=(const ExtendedRange&) = delete;

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

// ±digits × 10^exponent rounded to nearest-even in the extended format, subnormals included;
// nullopt when it overflows the extended range.
inline std::optional<long double> RoundToExtended(bool negative, const std::string& digits,
                                                  long exponent) {
    const ExtendedRange range;
    // Digits and an explicit exponent only: no decimal point for the C locale to reinterpret.
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    mpfr_t value;
    mpfr_init2(value, 64);
    char* end = nullptr;
    // mpfr_strtofr, unlike mpfr_set_str, returns the ternary value that subnormalize needs to
    // round once rather than twice below the normal range.
    int ternary = mpfr_strtofr(value, text.c_str(), &end, 10, MPFR_RNDN);
    if (*end != '\0') {
        mpfr_clear(value);
        throw std::invalid_argument("not a decimal number: " + text);
    }
    ternary = mpfr_subnormalize(value, ternary, MPFR_RNDN);
    std::optional<long double> result;
    if (!mpfr_inf_p(value)) {
        result = mpfr_get_ld(value, MPFR_RNDN);
    }
    mpfr_clear(value);
    return result;
}

} // namespace trevian::reference
