#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis/Extended.h"

namespace trevian {

// A real entry: spaces around an optional sign, digits with at most one separator (and at least
// a digit or the separator), an optional exponent "E"/"e" with optional sign and digits. Returns
// the value correctly rounded to extended (ties to even, subnormals included), or nullopt for a
// text that is not a real entry or lies beyond the extended range.
std::optional<Extended> ParseDecimal(std::string_view text, std::string_view separator);

// significand × 10^exponent correctly rounded to extended in exact integer arithmetic, or nullopt
// where that is not proven: a negative exponent below -27, or a product with 5^exponent wider
// than 128 bits. It touches no floating-point state.
std::optional<Extended> FastDecimalToExtended(bool negative, std::uint64_t significand,
                                              int exponent);

// ±significand / 10^decimals as a typed entry of those digits is stored: correctly rounded to
// extended, then to single, as StoreSingle(FastDecimalToExtended(negative, significand,
// -decimals)) gives it; nullopt where that gives none. A plain cell of a file read this way is
// the single the run would store from its text.
std::optional<float> StoredDecimal(bool negative, std::uint64_t significand, int decimals);

// ParseDecimal by the C library's conversion alone (strtold_l), for every text.
std::optional<Extended> LibraryParseDecimal(std::string_view text, std::string_view separator);

} // namespace trevian
