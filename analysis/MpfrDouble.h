#pragma once

#include <limits>

#include "analysis/MpfrLibrary.h"

namespace trevian {

// MPFR numbers at double precision with the double exponent range, subnormals included, so
// that one rounding gives exactly the double nearest the true result.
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

// The double nearest the exact result of an MPFR function of one argument, or of two; the
// library's turn is taken for the length of the call.
double MpfrRounded(int (*MpfrLibrary::*function)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x);
double MpfrRounded(int (*MpfrLibrary::*function)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t),
                   double x, double y);

} // namespace trevian
