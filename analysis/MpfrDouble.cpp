/*
 * Runs one MPFR function at double precision and returns its result as a double. Both overloads
 * take the turn first, then narrow the exponent range, then create the numbers. Destruction runs
 * in reverse, so the old range is back before another thread can get the turn.
 */
#include "analysis/MpfrDouble.h"

namespace trevian {

namespace {

double Rounded(const MpfrLibrary& mpfr, DoubleNumber& result, int ternary) {
    // The ternary value tells on which side of the exact result the rounding fell. subnormalize
    // needs it to cut a subnormal to fewer bits without rounding twice, and needs a result already
    // brought into range.
    ternary = mpfr.checkRange(result.get(), ternary, MPFR_RNDN);
    mpfr.subnormalize(result.get(), ternary, MPFR_RNDN);
    return mpfr.getDouble(result.get(), MPFR_RNDN);
}

} // namespace

double MpfrRounded(int (*MpfrLibrary::*function)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
    const MpfrLibrary& mpfr = Mpfr();
    // The exponent range set below is the library's: with shared state, one call at a time.
    const MpfrTurnHold turn = MpfrTurn(mpfr);
    const DoubleRange range(mpfr);
    // Every finite double fits this precision and range exactly, so the argument adds no rounding
    // of its own.
    DoubleNumber argument(mpfr, x);
    DoubleNumber result(mpfr);
    const int ternary = (mpfr.*function)(result.get(), argument.get(), MPFR_RNDN);
    return Rounded(mpfr, result, ternary);
}

double MpfrRounded(int (*MpfrLibrary::*function)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t),
                   double x, double y) {
    const MpfrLibrary& mpfr = Mpfr();
    const MpfrTurnHold turn = MpfrTurn(mpfr);
    const DoubleRange range(mpfr);
    DoubleNumber first(mpfr, x);
    DoubleNumber second(mpfr, y);
    DoubleNumber result(mpfr);
    const int ternary = (mpfr.*function)(result.get(), first.get(), second.get(), MPFR_RNDN);
    return Rounded(mpfr, result, ternary);
}

} // namespace trevian
