#pragma once

#include <optional>
#include <string_view>

namespace trevian::batch {

// A plain cell — an optional minus, at most fifteen digits, and at most one decimal mark (the
// file's) with a digit on each side — read as the run stores the same digits typed, so that the
// run takes the single without parsing a text again. Nothing for any other cell, which is read
// in full instead.
std::optional<float> PlainCellValue(std::string_view text, char decimalMark);

} // namespace trevian::batch
