#pragma once

#include "analysis/DecimalSeparator.h"

#include <functional>
#include <string>

namespace trevian {

// Receives the run-time's math error report ("pow: DOMAIN error"); the windows show it in a box
// of its own. An empty sink sends the report to standard error.
using MathErrorSink = std::function<void(const std::string& message)>;

// What a run takes from its surroundings besides prompts and output. Each run gets its own, so
// runs on several threads never share a setting.
struct RunContext {
    // Used both when parsing and when formatting.
    DecimalSeparator decimalSeparator;
    MathErrorSink reportMathError;
    // The statistics of the trend in the record; a caller that never shows them saves their cost.
    bool withStatistics = true;
    // The display lines and chart points, sent to the surroundings and the lines kept in the
    // record; a caller that takes the figures from the record alone saves making their texts.
    bool withLines = true;
};

} // namespace trevian
