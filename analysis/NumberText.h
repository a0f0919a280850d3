#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/DecimalSeparator.h"
#include "analysis/Extended.h"

namespace trevian {

// A number text written with a point, with `separator` in its place; and back. A number text holds
// at most one of either, and a separator of several bytes (UTF-8) goes in whole.
std::string WithDecimalSeparator(std::string text, std::string_view separator);
std::string WithDecimalPoint(std::string text, std::string_view separator);

std::string FormatInt(std::int32_t value);

// General format with 15 significant digits, from the exact stored value. A float argument widens
// to double without change.
std::string FormatReal(double value, std::string_view separator);
// The same text into `text`, in its room: no allocation in a loop that writes millions of them.
void FormatRealInto(double value, std::string_view separator, std::string& text);
// The same text at `out`, which has room for RealTextRoom bytes and the separator; its length.
// The text is at most 25 bytes and the separator; the room past it may be written over.
inline constexpr std::size_t RealTextRoom = 48;
std::size_t WriteReal(double value, std::string_view separator, char* out);
// The same text of a float, by a shorter exact rounding that holds for floats only.
std::size_t WriteFloat(float value, std::string_view separator, char* out);
void FormatFloatInto(float value, std::string_view separator, std::string& text);

// Both throw EConvertError with the entered text in the message.
std::int32_t ParseInt(std::string_view text);
Extended ParseReal(std::string_view text, std::string_view separator);

} // namespace trevian
