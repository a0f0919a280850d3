#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevian::exchange {

// The cell without the spaces around it: ASCII spaces and tabs, no-break spaces (U+00A0,
// U+202F) and thin spaces (U+2009), which spreadsheets put around and inside numbers.
std::string_view TrimCell(std::string_view cell);

// The cell as a plain decimal number with "." as its mark, or nothing when it is not one. Digit
// groups of three separated by a space of the kinds above are joined ("1 234,5" with ',' gives
// "1234.5"); a leading '+' is dropped and a minus sign U+2212 becomes '-'; an exponent is kept.
// The value itself is left to the analysis, which parses this text.
std::optional<std::string> CanonicalNumber(std::string_view cell, char decimalMark);

// True when CanonicalNumber would accept the cell; allocates nothing.
bool IsNumberCell(std::string_view cell, char decimalMark);

// The first character of a cell that no number holds, named for a reader who cannot tell it from
// a digit or a Latin letter by its look: "«З» (кириллическая буква З) на 2-м месте", its place
// counted in characters of the cell without the spaces around it. Empty when every character
// could be part of a number (the fault is then in their order).
std::string StrayCharacter(std::string_view cell);

// A year: four digits, 1000 to 9999, spaces around allowed.
std::optional<std::int32_t> CanonicalYear(std::string_view cell);

} // namespace trevian::exchange
