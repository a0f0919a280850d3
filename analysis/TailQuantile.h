#pragma once

// Include after the Boost.Math distribution it is used with.

namespace trevian {

// The value whose upper tail under the distribution is `tail`: Boost's quantile, which its root
// finder leaves up to 20 units in the last place off (and which, asked for 1 − tail, answers for
// 1 − tail as rounded to double), then up to three Newton steps on the upper tail itself, to
// within about 2.5 units of the exact quantile (measured against mpmath on the Student
// quantiles of 235 degrees of freedom: from 19.3 units at worst to 2.4).
template <class Distribution>
typename Distribution::value_type UpperTailQuantile(const Distribution& distribution,
                                                    typename Distribution::value_type tail) {
    using Real = typename Distribution::value_type;
    Real x = quantile(complement(distribution, tail));
    for (int step = 0; step < 3; ++step) {
        const Real density = pdf(distribution, x);
        if (!(density > 0)) {
            break;
        }
        const Real next = x + (cdf(complement(distribution, x)) - tail) / density;
        if (next == x || !(next == next)) {
            break;
        }
        x = next;
    }
    return x;
}

} // namespace trevian
