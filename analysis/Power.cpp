#include "Power.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <mpfr.h>

namespace trevian {

namespace {

// MPFR numbers at double precision with the double exponent range, subnormals included, so
// that one rounding gives exactly the double nearest the true power.
class DoubleRange {
public:
    DoubleRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        mpfr_set_emin(std::numeric_limits<double>::min_exponent -
                      std::numeric_limits<double>::digits + 1);
        mpfr_set_emax(std::numeric_limits<double>::max_exponent);
    }
    ~DoubleRange() {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    DoubleRange(const DoubleRange&) = delete;
    DoubleRange& operator=(const DoubleRange&) = delete;

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

class DoubleNumber {
public:
    DoubleNumber() { mpfr_init2(value_, std::numeric_limits<double>::digits); }
    explicit DoubleNumber(double value) : DoubleNumber() { mpfr_set_d(value_, value, MPFR_RNDN); }
    ~DoubleNumber() { mpfr_clear(value_); }
    DoubleNumber(const DoubleNumber&) = delete;
    DoubleNumber& operator=(const DoubleNumber&) = delete;
    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

} // namespace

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
    const DoubleRange range;
    DoubleNumber x(base);
    DoubleNumber y(exponent);
    DoubleNumber result;
    int ternary = mpfr_pow(result.get(), x.get(), y.get(), MPFR_RNDN);
    ternary = mpfr_check_range(result.get(), ternary, MPFR_RNDN);
    mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
    return mpfr_get_d(result.get(), MPFR_RNDN);
}

} // namespace trevian
