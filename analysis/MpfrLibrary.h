#pragma once

#include <mpfr.h>

namespace trevian {

// The few MPFR routines the power and the trend statistics' elementary functions need, reached
// on first use: only the rare close cases call them, so a program start does not pay the dynamic
// loader for MPFR and GMP.
struct MpfrLibrary {
    decltype(&::mpfr_init2) init2;
    decltype(&::mpfr_clear) clear;
    decltype(&::mpfr_set_d) setDouble;
    decltype(&::mpfr_get_d) getDouble;
    decltype(&::mpfr_pow) pow;
    decltype(&::mpfr_exp) exp;
    decltype(&::mpfr_expm1) expm1;
    decltype(&::mpfr_log) log;
    decltype(&::mpfr_log1p) log1p;
    decltype(&::mpfr_sin) sin;
    decltype(&::mpfr_cos) cos;
    decltype(&::mpfr_asin) asin;
    decltype(&::mpfr_acos) acos;
    decltype(&::mpfr_atan) atan;
    decltype(&::mpfr_check_range) checkRange;
    decltype(&::mpfr_subnormalize) subnormalize;
    decltype(&::mpfr_get_emin) getEmin;
    decltype(&::mpfr_get_emax) getEmax;
    decltype(&::mpfr_set_emin) setEmin;
    decltype(&::mpfr_set_emax) setEmax;
    // Frees the calling thread's caches; a thread that used MPFR calls it before it ends.
    decltype(&::mpfr_free_cache) freeCache;
    decltype(&::mpfr_free_cache2) freeCache2;
    // Built without thread-local storage (as MinGW's DLL is), MPFR keeps its exponent range and
    // its caches in variables that every thread shares.
    bool sharesStateAcrossThreads;
};

// Loaded once for the whole process (safe from any thread); an Exception names what is missing.
const MpfrLibrary& Mpfr();

// Frees the calling thread's MPFR caches, when the library was loaded at all; a thread that
// may have used MPFR calls it before it ends. Where the library shares its state across
// threads, its caches are every thread's: they are freed in the one turn, never under another
// thread's computation.
void FreeMpfrThreadCaches();

// Held for the length of a computation with MPFR: the one turn when the library shares its state
// across threads, and nothing otherwise. The turn is the system's lightest lock, one
// implementation for each system: many workers may queue for it at once.
class MpfrTurnHold {
public:
    explicit MpfrTurnHold(bool take);
    ~MpfrTurnHold();
    MpfrTurnHold(const MpfrTurnHold&) = delete;
    MpfrTurnHold& operator=(const MpfrTurnHold&) = delete;

private:
    bool held_;
};

MpfrTurnHold MpfrTurn(const MpfrLibrary& library);

} // namespace trevian
