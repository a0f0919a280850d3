#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevian::exchange {

// The header cell folded for comparison: spaces around it dropped, Latin and Cyrillic letters in
// lower case (Ё as Е).
std::string FoldName(std::string_view cell);

// What a column's header says it holds, by the words reports use: a rate ("Заболеваемость на
// 100 тыс.", "Показатель", "Значение", "value", "rate"), counts of cases ("Число случаев",
// "cases") or the population ("Среднегодовая численность населения", "population").
enum class ColumnRole { None, Rate, Cases, Population };
ColumnRole RoleOfHeader(std::string_view header);

// The inhabitants a rate is offered per when a table has counts and a population but no rate.
inline constexpr double kOfferedRatePer = 100'000;

// A count or a population as a double: a number cell (decimalMark as its mark) that is finite.
std::optional<double> CountValue(std::string_view cell, char decimalMark);

// The rate per `per` inhabitants in double precision, as text: 17 significant digits, so that
// rounding to single, when the value is stored, is the only rounding that follows.
std::string RateText(double cases, double population, double per);

// The rate of one row from its cells, or nothing when the count is not a number of zero or more,
// the population not a number above zero, or the rate not finite.
std::optional<std::string> RateOfCells(std::string_view cases, std::string_view population,
                                       char decimalMark, double per);

} // namespace trevian::exchange
