#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Extended.h"

namespace trevian {

// The decimal separator shared by parsing and formatting: one character (UTF-8), "." by default.
// A candidate that is empty or longer than one character selects ".".
void SetDecimalSeparator(std::string_view candidate);
const std::string& DecimalSeparator();

std::string FormatInt(std::int32_t value);

// General format with 15 significant digits, from the exact stored value. A float argument widens
// to double without change.
std::string FormatReal(double value);

// Both throw EConvertError with the entered text in the message.
std::int32_t ParseInt(std::string_view text);
Extended ParseReal(std::string_view text);

} // namespace trevian
