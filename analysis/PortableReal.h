#pragma once

// A double whose elementary functions are the correctly rounded ones of PortableMath, for
// Boost.Math's distributions: Boost finds exp, log, pow … of a type of its own by argument-
// dependent lookup, so every function it calls inside a distribution is one of ours, and the
// distribution's digits are the same on every system. The arithmetic is double's own (IEEE,
// rounded once an operation), and the type tells Boost it has double's 53 bits, so Boost takes
// the same algorithms, coefficients and stopping rules as for double.
//
// Include before any Boost.Math header: the overloads of boost::math::log1p and expm1 below
// must be declared before Boost's own templates are.

#include <cmath>
#include <iosfwd>
#include <limits>
#include <type_traits>

#include "analysis/PortableMath.h"

namespace trevian {

class PortableReal {
public:
    constexpr PortableReal() = default;
    template <class A, std::enable_if_t<std::is_arithmetic_v<A>, int> = 0>
    constexpr PortableReal(A value) : value_(static_cast<double>(value)) {}

    template <class A, std::enable_if_t<std::is_arithmetic_v<A>, int> = 0>
    constexpr explicit operator A() const {
        return static_cast<A>(value_);
    }
    constexpr double value() const { return value_; }

    constexpr PortableReal& operator+=(PortableReal other) {
        value_ += other.value_;
        return *this;
    }
    constexpr PortableReal& operator-=(PortableReal other) {
        value_ -= other.value_;
        return *this;
    }
    constexpr PortableReal& operator*=(PortableReal other) {
        value_ *= other.value_;
        return *this;
    }
    constexpr PortableReal& operator/=(PortableReal other) {
        value_ /= other.value_;
        return *this;
    }
    constexpr PortableReal operator-() const { return -value_; }
    constexpr PortableReal operator+() const { return *this; }
    constexpr PortableReal& operator++() {
        ++value_;
        return *this;
    }
    constexpr PortableReal& operator--() {
        --value_;
        return *this;
    }

    friend constexpr PortableReal operator+(PortableReal a, PortableReal b) {
        return a.value_ + b.value_;
    }
    friend constexpr PortableReal operator-(PortableReal a, PortableReal b) {
        return a.value_ - b.value_;
    }
    friend constexpr PortableReal operator*(PortableReal a, PortableReal b) {
        return a.value_ * b.value_;
    }
    friend constexpr PortableReal operator/(PortableReal a, PortableReal b) {
        return a.value_ / b.value_;
    }
    friend constexpr bool operator==(PortableReal a, PortableReal b) {
        return a.value_ == b.value_;
    }
    friend constexpr bool operator!=(PortableReal a, PortableReal b) {
        return a.value_ != b.value_;
    }
    friend constexpr bool operator<(PortableReal a, PortableReal b) { return a.value_ < b.value_; }
    friend constexpr bool operator<=(PortableReal a, PortableReal b) {
        return a.value_ <= b.value_;
    }
    friend constexpr bool operator>(PortableReal a, PortableReal b) { return a.value_ > b.value_; }
    friend constexpr bool operator>=(PortableReal a, PortableReal b) {
        return a.value_ >= b.value_;
    }

    // For the texts of Boost's errors.
    template <class Char, class Traits>
    friend std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& stream,
                                                        PortableReal x) {
        return stream << x.value_;
    }

private:
    double value_ = 0;
};

// Exact operations: the C library's, which IEEE arithmetic fixes to the bit.
inline PortableReal fabs(PortableReal x) {
    return std::fabs(x.value());
}
inline PortableReal abs(PortableReal x) {
    return std::fabs(x.value());
}
inline PortableReal floor(PortableReal x) {
    return std::floor(x.value());
}
inline PortableReal ceil(PortableReal x) {
    return std::ceil(x.value());
}
inline PortableReal trunc(PortableReal x) {
    return std::trunc(x.value());
}
inline PortableReal round(PortableReal x) {
    return std::round(x.value());
}
inline PortableReal sqrt(PortableReal x) {
    return std::sqrt(x.value());
}
inline PortableReal frexp(PortableReal x, int* exponent) {
    return std::frexp(x.value(), exponent);
}
inline PortableReal ldexp(PortableReal x, int exponent) {
    return std::ldexp(x.value(), exponent);
}
inline PortableReal fmod(PortableReal x, PortableReal y) {
    return std::fmod(x.value(), y.value());
}
inline PortableReal modf(PortableReal x, PortableReal* whole) {
    double part = 0;
    const double fraction = std::modf(x.value(), &part);
    *whole = part;
    return fraction;
}

// The elementary functions, correctly rounded.
inline PortableReal exp(PortableReal x) {
    return PortableExp(x.value());
}
inline PortableReal expm1(PortableReal x) {
    return PortableExpm1(x.value());
}
inline PortableReal log(PortableReal x) {
    return PortableLog(x.value());
}
inline PortableReal log1p(PortableReal x) {
    return PortableLog1p(x.value());
}
inline PortableReal pow(PortableReal x, PortableReal y) {
    return PortablePow(x.value(), y.value());
}
template <class A, std::enable_if_t<std::is_arithmetic_v<A>, int> = 0>
PortableReal pow(PortableReal x, A y) {
    return PortablePow(x.value(), static_cast<double>(y));
}
template <class A, std::enable_if_t<std::is_arithmetic_v<A>, int> = 0>
PortableReal pow(A x, PortableReal y) {
    return PortablePow(static_cast<double>(x), y.value());
}
inline PortableReal sin(PortableReal x) {
    return PortableSin(x.value());
}
inline PortableReal cos(PortableReal x) {
    return PortableCos(x.value());
}
inline PortableReal asin(PortableReal x) {
    return PortableAsin(x.value());
}
inline PortableReal acos(PortableReal x) {
    return PortableAcos(x.value());
}
inline PortableReal atan(PortableReal x) {
    return PortableAtan(x.value());
}

} // namespace trevian

namespace std {

template <> class numeric_limits<trevian::PortableReal> : public numeric_limits<double> {
public:
    static constexpr trevian::PortableReal min() noexcept { return numeric_limits<double>::min(); }
    static constexpr trevian::PortableReal max() noexcept { return numeric_limits<double>::max(); }
    static constexpr trevian::PortableReal lowest() noexcept {
        return numeric_limits<double>::lowest();
    }
    static constexpr trevian::PortableReal epsilon() noexcept {
        return numeric_limits<double>::epsilon();
    }
    static constexpr trevian::PortableReal round_error() noexcept {
        return numeric_limits<double>::round_error();
    }
    static constexpr trevian::PortableReal infinity() noexcept {
        return numeric_limits<double>::infinity();
    }
    static constexpr trevian::PortableReal quiet_NaN() noexcept {
        return numeric_limits<double>::quiet_NaN();
    }
    static constexpr trevian::PortableReal signaling_NaN() noexcept {
        return numeric_limits<double>::signaling_NaN();
    }
    static constexpr trevian::PortableReal denorm_min() noexcept {
        return numeric_limits<double>::denorm_min();
    }
};

} // namespace std

// Boost calls its own log1p and expm1 by their qualified names (for double it hands them to the
// C library); these, more specialised than Boost's templates, take the correctly rounded ones.
namespace boost::math {

template <class Policy> trevian::PortableReal log1p(trevian::PortableReal x, const Policy&) {
    return trevian::PortableLog1p(x.value());
}
inline trevian::PortableReal log1p(trevian::PortableReal x) {
    return trevian::PortableLog1p(x.value());
}
template <class Policy> trevian::PortableReal expm1(trevian::PortableReal x, const Policy&) {
    return trevian::PortableExpm1(x.value());
}
inline trevian::PortableReal expm1(trevian::PortableReal x) {
    return trevian::PortableExpm1(x.value());
}

} // namespace boost::math

// Boost evaluates the Lanczos sums of double with SSE2 in an order of its own (pure arithmetic,
// the same on every x86-64 system); the generic order, which a type of its own would get, rounds
// differently and, measured, a little worse. PortableReal takes double's.
#include <boost/math/special_functions/lanczos.hpp>

namespace boost::math::lanczos {

template <>
inline trevian::PortableReal
lanczos13m53::lanczos_sum<trevian::PortableReal>(const trevian::PortableReal& x) {
    return lanczos13m53::lanczos_sum<double>(x.value());
}
template <>
inline trevian::PortableReal
lanczos13m53::lanczos_sum_expG_scaled<trevian::PortableReal>(const trevian::PortableReal& x) {
    return lanczos13m53::lanczos_sum_expG_scaled<double>(x.value());
}

} // namespace boost::math::lanczos
