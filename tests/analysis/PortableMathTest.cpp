#include "analysis/PortableMath.h"
#include "analysis/PortableReal.h"

#include <boost/math/distributions/students_t.hpp>

#include "analysis/MpfrLibrary.h"
#include "analysis/TailQuantile.h"
#include "analysis/TrendComputation.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace trevian {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Smallest = std::numeric_limits<double>::denorm_min();
constexpr double Largest = std::numeric_limits<double>::max();

// The same bits, +0 and −0 told apart; any NaN equals any NaN.
::testing::AssertionResult SameDouble(double a, double b) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (x == y || (std::isnan(a) && std::isnan(b))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hexfloat << a << " against " << b;
}

using Binary = double (*)(double, double);
using Quick = bool (*)(double, double, double&);
using Reference = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// Each function seen as one of two arguments, the second ignored by those of one.
struct Function {
    const char* name;
    Binary portable;
    Binary mpfr;
    Quick quick;
    Reference exact;
};

template <double (*F)(double)> double Unary(double x, double) {
    return F(x);
}
template <bool (*F)(double, double&)> bool UnaryQuick(double x, double, double& result) {
    return F(x, result);
}
// MPFR's functions through lambdas: the address of a function in a DLL is no constant.
const Function Exp{"exp", Unary<PortableExp>, Unary<MpfrExp>, UnaryQuick<FastExp>,
                   [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr, mpfr_rnd_t rounding) {
                       return mpfr_exp(r, x, rounding);
                   }};
const Function Expm1{"expm1", Unary<PortableExpm1>, Unary<MpfrExpm1>, UnaryQuick<FastExpm1>,
                     [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr, mpfr_rnd_t rounding) {
                         return mpfr_expm1(r, x, rounding);
                     }};
const Function Log{"log", Unary<PortableLog>, Unary<MpfrLog>, UnaryQuick<FastLog>,
                   [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr, mpfr_rnd_t rounding) {
                       return mpfr_log(r, x, rounding);
                   }};
const Function Log1p{"log1p", Unary<PortableLog1p>, Unary<MpfrLog1p>, UnaryQuick<FastLog1p>,
                     [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr, mpfr_rnd_t rounding) {
                         return mpfr_log1p(r, x, rounding);
                     }};
const Function Pow{"pow", PortablePow, MpfrPow, FastPow,
                   [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rounding) {
                       return mpfr_pow(r, x, y, rounding);
                   }};

double Uniform(std::mt19937_64& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

// A random single, as the statistics' values are, of any size from 2^-60 to 2^60.
float AnySingle(std::mt19937_64& random) {
    return static_cast<float>(std::exp2(Uniform(random, -60, 60)));
}

struct Arguments {
    double x;
    double y;
};

using Draw = Arguments (*)(std::mt19937_64&);

struct Family {
    const char* name;
    const Function* function;
    Draw draw;
    int count;
    // The share the quick estimate must answer: the rest go to MPFR, which is slow.
    double quickShare;
};

void PrintTo(const Family& family, std::ostream* os) {
    *os << family.name;
}

const Family Families[] = {
    // What the statistics compute themselves: forecasts back from the logarithms, the APC of a
    // slope and its interval, the logarithms of the values against the first.
    {"exp_of_forecasts", &Exp, [](std::mt19937_64& r) { return Arguments{Uniform(r, -30, 30), 0}; },
     100000, 0.99},
    {"exp_whole_range", &Exp,
     [](std::mt19937_64& r) { return Arguments{Uniform(r, -760, 720), 0}; }, 100000, 0.95},
    {"expm1_of_slopes", &Expm1,
     [](std::mt19937_64& r) { return Arguments{Uniform(r, -1.5, 1.5), 0}; }, 100000, 0.99},
    {"expm1_small", &Expm1,
     [](std::mt19937_64& r) { return Arguments{Uniform(r, -0.07, 0.07), 0}; }, 100000, 0.99},
    {"expm1_whole_range", &Expm1,
     [](std::mt19937_64& r) { return Arguments{Uniform(r, -60, 720), 0}; }, 100000, 0.98},
    {"log_of_ratios", &Log,
     [](std::mt19937_64& r) {
         return Arguments{static_cast<double>(AnySingle(r)) / AnySingle(r), 0};
     },
     100000, 0.99},
    {"log_whole_range", &Log,
     [](std::mt19937_64& r) { return Arguments{std::exp2(Uniform(r, -1074, 1024)), 0}; },
     100000, 0.99},
    // Results just above and below powers of two, where the gap between doubles halves.
    {"log_near_powers_of_two", &Log,
     [](std::mt19937_64& r) {
         const double power = std::exp2(std::floor(Uniform(r, -3, 10)));
         const double sign = Uniform(r, 0, 1) < 0.5 ? -1 : 1;
         return Arguments{std::exp(sign * power) * (1 + Uniform(r, -0x1p-45, 0x1p-45)), 0};
     },
     100000, 0.99},
    {"log1p_near_one", &Log1p,
     [](std::mt19937_64& r) {
         const float first = AnySingle(r);
         const auto value = static_cast<float>(first * Uniform(r, 0.5, 2));
         return Arguments{(static_cast<double>(value) - first) / first, 0};
     },
     100000, 0.99},
    {"log1p_whole_range", &Log1p,
     [](std::mt19937_64& r) {
         const double x = std::exp2(Uniform(r, -80, 1024));
         return Arguments{Uniform(r, 0, 1) < 0.3 ? -std::fmin(x, 0.999) : x, 0};
     },
     100000, 0.99},
    {"expm1_tiny", &Expm1,
     [](std::mt19937_64& r) {
         const double x = std::exp2(Uniform(r, -80, -5));
         return Arguments{Uniform(r, 0, 1) < 0.5 ? -x : x, 0};
     },
     100000, 0.99},
    // Below zero to −ln 2/2, where 2^m·T − 1 is taken exactly with m = −1.
    {"expm1_below_zero", &Expm1,
     [](std::mt19937_64& r) { return Arguments{-std::exp2(Uniform(r, -9, 0)), 0}; }, 100000,
     0.99},
    {"log1p_tiny", &Log1p,
     [](std::mt19937_64& r) {
         const double x = std::exp2(Uniform(r, -80, -11));
         return Arguments{Uniform(r, 0, 1) < 0.5 ? -x : x, 0};
     },
     100000, 0.99},
    // The growth power: the ratio of the last trend value to the first, both singles, to the
    // 1/(n − 1)th.
    {"pow_of_growth_ratios", &Pow,
     [](std::mt19937_64& r) {
         const double ratio = static_cast<double>(AnySingle(r)) / AnySingle(r);
         return Arguments{ratio, GrowthExponent(2 + static_cast<int>(r() % 29))};
     },
     100000, 0.99},
    {"pow_of_growth_ratios_near_one", &Pow,
     [](std::mt19937_64& r) {
         const float first = AnySingle(r);
         const auto last = static_cast<float>(first * Uniform(r, 0.5, 2));
         return Arguments{static_cast<double>(last) / first,
                          GrowthExponent(2 + static_cast<int>(r() % 29))};
     },
     100000, 0.99},
    // What Boost's incomplete beta and gamma ask: powers of numbers below 1 to half the
    // degrees of freedom, and ratios near 1 to large powers.
    // About one in a hundred of these falls below the normal doubles, where MPFR decides.
    {"pow_of_beta_terms", &Pow,
     [](std::mt19937_64& r) { return Arguments{Uniform(r, 0, 1), Uniform(r, 0.5, 1000)}; },
     100000, 0.97},
    {"pow_near_one", &Pow,
     [](std::mt19937_64& r) { return Arguments{Uniform(r, 0.998, 1.002), Uniform(r, -3e5, 3e5)}; },
     100000, 0.99},
    {"pow_wide", &Pow,
     [](std::mt19937_64& r) {
         return Arguments{std::exp2(Uniform(r, -60, 60)), Uniform(r, -20, 20)};
     },
     100000, 0.99},
};

class PortableAgainstMpfr : public ::testing::TestWithParam<Family> {};

TEST_P(PortableAgainstMpfr, SameDoubleAsMpfr) {
    const Family& family = GetParam();
    const Function& f = *family.function;
    std::mt19937_64 random(20261221);
    int quick = 0;
    for (int k = 0; k < family.count; ++k) {
        const Arguments a = family.draw(random);
        const double exact = f.mpfr(a.x, a.y);
        double estimate = 0;
        if (f.quick(a.x, a.y, estimate)) {
            ++quick;
            ASSERT_TRUE(SameDouble(estimate, exact))
                << f.name << std::hexfloat << "(" << a.x << ", " << a.y << ")";
        }
        ASSERT_TRUE(SameDouble(f.portable(a.x, a.y), exact))
            << f.name << std::hexfloat << "(" << a.x << ", " << a.y << ")";
    }
    EXPECT_GT(quick, family.count * family.quickShare);
}

INSTANTIATE_TEST_SUITE_P(Families, PortableAgainstMpfr, ::testing::ValuesIn(Families),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__x86_64__) || defined(__i386__)
// The x87's precision control lowered to a double's 53 bits for the life of the object, as
// valgrind runs long double: an estimate that relied on the 80-bit format would be wrong or
// would decline.
class DoublePrecisionX87 {
public:
    DoublePrecisionX87() {
        asm volatile("fnstcw %0" : "=m"(saved_));
        const auto lowered = static_cast<unsigned short>((saved_ & ~0x300u) | 0x200u);
        asm volatile("fldcw %0" : : "m"(lowered));
    }
    ~DoublePrecisionX87() {
        asm volatile("fldcw %0" : : "m"(saved_));
    }
    DoublePrecisionX87(const DoublePrecisionX87&) = delete;
    DoublePrecisionX87& operator=(const DoublePrecisionX87&) = delete;

private:
    unsigned short saved_ = 0;
};

// The quick estimates are in SSE2 arithmetic: with the x87 at double precision they still answer
// as often, with MPFR's double. The large powers of ratios near 1 are left out: the 80-bit path
// takes those, and it is asked only where the format has its 64 bits.
TEST_P(PortableAgainstMpfr, QuickPathNeedsNoExtendedPrecision) {
    const Family& family = GetParam();
    if (std::string(family.name) == "pow_near_one") {
        GTEST_SKIP() << "the 80-bit path's share";
    }
    const Function& f = *family.function;
    std::mt19937_64 random(20261223);
    const int count = family.count / 10;
    int quick = 0;
    std::vector<Arguments> wrong;
    {
        const DoublePrecisionX87 lowered;
        for (int k = 0; k < count; ++k) {
            const Arguments a = family.draw(random);
            double estimate = 0;
            if (f.quick(a.x, a.y, estimate)) {
                ++quick;
                if (!SameDouble(estimate, f.mpfr(a.x, a.y))) {
                    wrong.push_back(a);
                }
            }
        }
    }
    EXPECT_TRUE(wrong.empty()) << f.name << std::hexfloat << "(" << wrong.front().x << ", "
                               << wrong.front().y << ") and " << wrong.size() - 1 << " more";
    EXPECT_GT(quick, count * family.quickShare);
}
#endif

// How far the exact value of f at a is from the nearest midpoint between two doubles, in units
// of the last place of a 64-bit significand (1024 at most); -1 where the result is not a normal
// double.
double FromMidpoint(const Function& f, const Arguments& a) {
    mpfr_t x, y, r;
    mpfr_inits2(256, x, y, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, a.x, MPFR_RNDN);
    mpfr_set_d(y, a.y, MPFR_RNDN);
    f.exact(r, x, y, MPFR_RNDN);
    double distance = -1;
    if (mpfr_regular_p(r) && mpfr_get_exp(r) > -1020 && mpfr_get_exp(r) < 1020) {
        // r = m·2^e with m within 1/2 … 1: a double's last place is 2^(e − 53).
        mpfr_abs(r, r, MPFR_RNDN);
        mpfr_mul_2si(r, r, 53 - mpfr_get_exp(r), MPFR_RNDN);
        mpfr_frac(r, r, MPFR_RNDN);
        mpfr_sub_d(r, r, 0.5, MPFR_RNDN);
        distance = std::fabs(mpfr_get_d(r, MPFR_RNDN)) * 2048;
    }
    mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
    return distance;
}

// Arguments whose exact result lies within a few units of a midpoint, found by search among
// those the families draw: there an estimate can fall on the wrong side, so the quick path must
// decline those within a unit (the double-double estimates' error is about a unit at most and
// their margin 2; the 80-bit power's error below 2, its margin 4), and the result must still
// be MPFR's.
TEST_P(PortableAgainstMpfr, NearMidpointsDeclinedAndStillCorrectlyRounded) {
    const Family& family = GetParam();
    const Function& f = *family.function;
    std::mt19937_64 random(20261222);
    int near = 0;
    int closest = 0;
    for (int k = 0; near < 200 && k < 1000000; ++k) {
        const Arguments a = family.draw(random);
        const double distance = FromMidpoint(f, a);
        if (distance < 0 || distance > 8) {
            continue;
        }
        ++near;
        const double exact = f.mpfr(a.x, a.y);
        double estimate = 0;
        if (distance <= 1) {
            ++closest;
            EXPECT_FALSE(f.quick(a.x, a.y, estimate))
                << f.name << std::hexfloat << "(" << a.x << ", " << a.y << ")";
        } else if (f.quick(a.x, a.y, estimate)) {
            EXPECT_TRUE(SameDouble(estimate, exact))
                << f.name << std::hexfloat << "(" << a.x << ", " << a.y << ")";
        }
        EXPECT_TRUE(SameDouble(f.portable(a.x, a.y), exact))
            << f.name << std::hexfloat << "(" << a.x << ", " << a.y << ")";
    }
    EXPECT_EQ(near, 200);
    EXPECT_GT(closest, 10);
}

// The edges: zeros and signs, the ends of the ranges, subnormal arguments and results, the
// special values, and exact results, one a midpoint itself.
struct EdgeCase {
    const char* name;
    const Function* function;
    double x;
    double y;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class PortableEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PortableEdges, SameDoubleAsMpfr) {
    const EdgeCase& c = GetParam();
    EXPECT_TRUE(SameDouble(c.function->portable(c.x, c.y), c.function->mpfr(c.x, c.y)))
        << std::hexfloat << c.x << ", " << c.y;
}

const EdgeCase Edges[] = {
    {"exp_of_zero", &Exp, 0.0, 0},
    {"exp_of_minus_zero", &Exp, -0.0, 0},
    {"exp_of_tiny", &Exp, 0x1p-60, 0},
    {"exp_of_minus_tiny", &Exp, -0x1p-60, 0},
    {"exp_of_subnormal", &Exp, Smallest, 0},
    {"exp_largest_finite", &Exp, 709.782712893384, 0},
    {"exp_first_overflow", &Exp, 709.7827128933841, 0},
    {"exp_smallest_normal_result", &Exp, -708.3964185322641, 0},
    {"exp_subnormal_result", &Exp, -740.0, 0},
    {"exp_last_nonzero", &Exp, -745.1332191019411, 0},
    {"exp_first_zero", &Exp, -745.1332191019412, 0},
    {"exp_of_infinity", &Exp, Infinity, 0},
    {"exp_of_minus_infinity", &Exp, -Infinity, 0},
    {"exp_of_nan", &Exp, NaN, 0},
    {"exp_near_a_table_step", &Exp, 0.6931471805599453 / 64, 0},
    {"expm1_of_zero", &Expm1, 0.0, 0},
    {"expm1_of_minus_zero", &Expm1, -0.0, 0},
    {"expm1_of_subnormal", &Expm1, -Smallest, 0},
    {"expm1_of_tiny", &Expm1, 0x1p-70, 0},
    {"expm1_below_series_end", &Expm1, 0x1.fffffffffffffp-6, 0},
    {"expm1_at_series_end", &Expm1, 0x1p-5, 0},
    {"expm1_at_minus_series_end", &Expm1, -0x1p-5, 0},
    {"expm1_near_minus_one", &Expm1, -40.0, 0},
    {"expm1_far_below", &Expm1, -800.0, 0},
    {"expm1_overflow", &Expm1, 710.0, 0},
    {"expm1_of_minus_infinity", &Expm1, -Infinity, 0},
    {"log_of_one", &Log, 1.0, 0},
    {"log_of_zero", &Log, 0.0, 0},
    {"log_of_negative", &Log, -1.0, 0},
    {"log_of_smallest_subnormal", &Log, Smallest, 0},
    {"log_of_largest", &Log, Largest, 0},
    {"log_just_below_one", &Log, 0x1.fffffffffffffp-1, 0},
    {"log_just_above_one", &Log, 0x1.0000000000001p0, 0},
    {"log_at_the_halving_point", &Log, 363.5 / 256, 0},
    {"log_of_two", &Log, 2.0, 0},
    {"log_of_infinity", &Log, Infinity, 0},
    {"log_of_nan", &Log, NaN, 0},
    {"log1p_of_zero", &Log1p, 0.0, 0},
    {"log1p_of_minus_zero", &Log1p, -0.0, 0},
    {"log1p_of_subnormal", &Log1p, Smallest, 0},
    {"log1p_of_minus_one", &Log1p, -1.0, 0},
    {"log1p_below_minus_one", &Log1p, -2.0, 0},
    {"log1p_near_minus_one", &Log1p, -0x1.fffffffffffffp-1, 0},
    {"log1p_at_series_end", &Log1p, 0x1p-11, 0},
    {"log1p_below_series_end", &Log1p, -0x1.fffffffffffffp-12, 0},
    {"log1p_of_largest", &Log1p, Largest, 0},
    {"log1p_beyond_two_to_64", &Log1p, 0x1.0000000000001p64, 0},
    {"pow_exact_root", &Pow, 4.0, 0.5},
    {"pow_exact_square_that_is_a_midpoint", &Pow, 134217727.0, 2.0},
    {"pow_zero_exponent", &Pow, 0.3, 0.0},
    {"pow_of_one", &Pow, 1.0, 12345.678},
    {"pow_of_one_to_nan", &Pow, 1.0, NaN},
    {"pow_of_zero", &Pow, 0.0, 3.5},
    {"pow_of_negative_integer_exponent", &Pow, -2.0, 3.0},
    {"pow_of_negative_fraction_exponent", &Pow, -2.0, 0.5},
    {"pow_of_subnormal", &Pow, Smallest, 0.5},
    {"pow_to_subnormal", &Pow, 0.5, 1074.0},
    {"pow_underflow", &Pow, 0.5, 1080.0},
    {"pow_overflow", &Pow, 2.0, 1024.0},
    {"pow_largest_finite", &Pow, 2.0, 1023.9999999999999},
    {"pow_to_infinity", &Pow, 0.5, Infinity},
};

INSTANTIATE_TEST_SUITE_P(Edges, PortableEdges, ::testing::ValuesIn(Edges),
                         [](const auto& info) { return std::string(info.param.name); });

// The critical values of the 95 % intervals, t of Student's distribution with an upper tail of
// 0.025, against mpmath at 200 bits (findroot on the regularised incomplete beta): among them
// the degrees of freedom where Boost's quantile alone was farthest off (19 units in the last
// place at 6). Within 3 units: the polished quantiles are within 2.4 of the exact ones.
struct CriticalCase {
    int degreesOfFreedom;
    long double exact;
};

void PrintTo(const CriticalCase& c, std::ostream* os) {
    *os << c.degreesOfFreedom;
}

class StudentCritical : public ::testing::TestWithParam<CriticalCase> {};

TEST_P(StudentCritical, WithinThreeUnitsOfTheExactQuantile) {
    namespace policies = boost::math::policies;
    using Quiet = policies::policy<policies::evaluation_error<policies::ignore_error>,
                                   policies::promote_double<false>>;
    const CriticalCase& c = GetParam();
    const boost::math::students_t_distribution<PortableReal, Quiet> student(c.degreesOfFreedom);
    const double critical = UpperTailQuantile(student, 0.025).value();
    const double unit = std::nextafter(critical, Infinity) - critical;
    EXPECT_LE(std::fabs(static_cast<long double>(critical) - c.exact) / unit, 3.0L)
        << std::hexfloat << critical;
}

INSTANTIATE_TEST_SUITE_P(
    Degrees, StudentCritical,
    ::testing::Values(
        CriticalCase{1, 12.70620473617470464602168L}, CriticalCase{2, 4.302652729749463852320944L},
        CriticalCase{3, 3.182446305283709592723225L}, CriticalCase{4, 2.776445105197794357803105L},
        CriticalCase{5, 2.570581835636315514696246L}, CriticalCase{6, 2.446911851144969971071297L},
        CriticalCase{10, 2.228138851986274748395491L}, CriticalCase{28, 2.048407141795245159893884L},
        CriticalCase{61, 1.999623584994939700413743L}, CriticalCase{62, 1.998971517033378960947661L},
        CriticalCase{84, 1.988609666975709117439586L}, CriticalCase{100, 1.983971518523552286595185L},
        CriticalCase{116, 1.980626002459090123264145L}, CriticalCase{134, 1.97782575808712515388354L},
        CriticalCase{146, 1.976345654593813332188587L}, CriticalCase{178, 1.973380888548824529925843L},
        CriticalCase{186, 1.972800113995442242936455L}, CriticalCase{1000, 1.96233908082640848499858L},
        CriticalCase{1998, 1.961152014836705887986757L}),
    [](const auto& info) { return std::to_string(info.param.degreesOfFreedom); });

// Workers that end at different times, each freeing its MPFR caches as the batch's do, while
// the others still compute: where MPFR shares its caches between threads (the Windows DLL), a
// cache freed outside the one turn is one that another thread is reading.
TEST(MpfrAcrossThreads, CachesFreedWhileOtherThreadsCompute) {
    std::vector<double> arguments;
    std::mt19937_64 random(20261223);
    for (int k = 0; k < 3000; ++k) {
        arguments.push_back(std::exp2(Uniform(random, -40, 40)));
    }
    std::vector<double> alone;
    for (const double x : arguments) {
        alone.push_back(MpfrLog(x) + MpfrExp(x / 1024) + MpfrPow(x, 0.37));
    }
    for (int round = 0; round < 4; ++round) {
        std::vector<std::vector<double>> together(8);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < together.size(); ++t) {
            threads.emplace_back([&, t] {
                const std::size_t count = arguments.size() * (t + 1) / together.size();
                for (std::size_t i = 0; i < count; ++i) {
                    const double x = arguments[i];
                    together[t].push_back(MpfrLog(x) + MpfrExp(x / 1024) + MpfrPow(x, 0.37));
                }
                FreeMpfrThreadCaches();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const std::vector<double>& results : together) {
            ASSERT_TRUE(std::equal(results.begin(), results.end(), alone.begin()));
        }
    }
}

} // namespace
} // namespace trevian
