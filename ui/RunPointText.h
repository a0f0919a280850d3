#pragma once

#include <QString>

#include <deque>
#include <string_view>

#include "analysis/AnalysisRun.h"

namespace trevian {

// The tooltip of a chart point: the title of run `number` (1 for the first) of the history, the
// year of its point `index` (its year rows that got their trend, in order) and the figures of that
// year's row, with `separator` as the decimal separator; empty when there is no such point.
QString RunPointText(const std::deque<RunRecord>& runs, int number, int index,
                     std::string_view separator);

} // namespace trevian
