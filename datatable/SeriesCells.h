#pragma once

#include <QString>

#include "analysis/DecimalSeparator.h"

#include <optional>
#include <string>

namespace trevian {

// What the data table makes of the text of a value cell. A cell is a value when it reads as a
// number with the window's decimal separator or, failing that, with the other of "," and "."
// (a series pasted from elsewhere); spaces around it and digit groups are allowed.

// The value as a plain number with ".", as files hold it.
std::optional<std::string> CellNumber(const QString& cell, DecimalSeparator separator);

// The value as the prompts would be given it: a plain number written with the separator.
std::optional<std::string> CellAnswer(const QString& cell, DecimalSeparator separator);

// Why the cell is not a value, in Russian; empty when it is one.
QString CellProblem(const QString& cell, DecimalSeparator separator);

// A canonical number (with ".") as the table shows it, with the separator.
QString WithSeparator(const std::string& canonical, DecimalSeparator separator);

} // namespace trevian
