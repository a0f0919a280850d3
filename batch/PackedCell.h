#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevian::batch {

// A plain cell — an optional minus, digits, and at most seven decimals after the file's mark,
// 262,143 at most without the mark — packed into the payload of a signalling NaN, so that the
// run is typed the cell's own digits and the value is parsed once, by the run. Nothing for any
// other cell, which is read in full instead.
std::optional<float> PackPlainCell(std::string_view text, char decimalMark);
bool IsPackedCell(float value);
// Appends the packed cell's text with the separator given.
void AppendPackedCell(std::string& out, float value, char separator);

} // namespace trevian::batch
