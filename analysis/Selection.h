#pragma once

#include <cstddef>
#include <span>

namespace trevian {

// The k-th smallest of the values (from 0), which hold no NaN: the value std::nth_element puts at
// k. Exact: the result is one of the values, the very double unless +0 and −0 are both among
// them, when it is one of the zeros. `spare` holds at least as many as the values; the values
// themselves are left as they are.
double SelectSmallest(std::span<const double> values, std::span<double> spare, std::size_t k);

} // namespace trevian
