#pragma once

namespace trevian {

// The elementary functions of the trend statistics, each correctly rounded to double: the one
// result the exact value allows, so every system and every C library gives the same bits. A
// quick estimate in double-double on SSE2 answers when it is far enough from a rounding boundary
// of double; MPFR decides the rest. IEEE special values as the C functions give them.
double PortableExp(double x);
double PortableExpm1(double x);
double PortableLog(double x);
double PortableLog1p(double x);
double PortablePow(double x, double y);
double PortableSin(double x);
double PortableCos(double x);
double PortableAsin(double x);
double PortableAcos(double x);
double PortableAtan(double x);

// The same through MPFR alone: what each function above must always equal.
double MpfrExp(double x);
double MpfrExpm1(double x);
double MpfrLog(double x);
double MpfrLog1p(double x);
double MpfrPow(double x, double y);
double MpfrSin(double x);
double MpfrCos(double x);
double MpfrAsin(double x);
double MpfrAcos(double x);
double MpfrAtan(double x);

// The estimate each function tries first, rounded to double, when it is far enough from
// every rounding boundary of double to be the correctly rounded result; else false. Exposed so
// that tests can tell how often it answers.
bool FastExp(double x, double& result);
bool FastExpm1(double x, double& result);
bool FastLog(double x, double& result);
bool FastLog1p(double x, double& result);
bool FastPow(double x, double y, double& result);

} // namespace trevian
