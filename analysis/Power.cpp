#include "Power.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "MpfrLibrary.h"

namespace trevian {

namespace {

// MPFR numbers at double precision with the double exponent range, subnormals included, so
// that one rounding gives exactly the double nearest the true power.
class DoubleRange {
public:
    explicit DoubleRange(const MpfrLibrary& mpfr)
        : mpfr_(mpfr), emin_(mpfr.getEmin()), emax_(mpfr.getEmax()) {
        mpfr.setEmin(std::numeric_limits<double>::min_exponent -
                     std::numeric_limits<double>::digits + 1);
        mpfr.setEmax(std::numeric_limits<double>::max_exponent);
    }
    ~DoubleRange() {
        mpfr_.setEmin(emin_);
        mpfr_.setEmax(emax_);
    }
    DoubleRange(const DoubleRange&) = delete;
    DoubleRange& operator=(const DoubleRange&) = delete;

private:
    const MpfrLibrary& mpfr_;
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

class DoubleNumber {
public:
    explicit DoubleNumber(const MpfrLibrary& mpfr) : mpfr_(mpfr) {
        mpfr.init2(value_, std::numeric_limits<double>::digits);
    }
    DoubleNumber(const MpfrLibrary& mpfr, double value) : DoubleNumber(mpfr) {
        mpfr.setDouble(value_, value, MPFR_RNDN);
    }
    ~DoubleNumber() { mpfr_.clear(value_); }
    DoubleNumber(const DoubleNumber&) = delete;
    DoubleNumber& operator=(const DoubleNumber&) = delete;
    mpfr_ptr get() { return value_; }

private:
    const MpfrLibrary& mpfr_;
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
    const MpfrLibrary& mpfr = Mpfr();
    const DoubleRange range(mpfr);
    DoubleNumber x(mpfr, base);
    DoubleNumber y(mpfr, exponent);
    DoubleNumber result(mpfr);
    int ternary = mpfr.pow(result.get(), x.get(), y.get(), MPFR_RNDN);
    ternary = mpfr.checkRange(result.get(), ternary, MPFR_RNDN);
    mpfr.subnormalize(result.get(), ternary, MPFR_RNDN);
    return mpfr.getDouble(result.get(), MPFR_RNDN);
}

} // namespace trevian
