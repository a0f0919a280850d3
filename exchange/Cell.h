#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace trevian::exchange {

// A cell of an output row: a text, or a number, which the formats that can keep numbers as
// numbers (XLSX, JSON) do.
using Cell = std::variant<std::string_view, double>;

// The shortest text that reads back to the same double, with `separator` in place of its point;
// "inf", "-inf" and "nan" for the values that are not finite.
std::string ShortestText(double value, std::string_view separator = ".");

// The same for a cell, which holds no text for a value that is not finite.
std::string NumberText(double value, char decimalMark = '.');

} // namespace trevian::exchange
