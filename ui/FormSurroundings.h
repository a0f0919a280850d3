#pragma once

#include <array>

#include "AnalysisRun.h"

namespace trevian {
class TMemo;
class TLineSeries;
} // namespace trevian

// Gives an analysis run the main window's prompt, columns and chart series: each result target
// has its column (Memo1 to Memo7 in target order) and each series its line (Series1, Series2).
class FormSurroundings : public trevian::AnalysisSurroundings {
public:
    FormSurroundings(std::array<trevian::TMemo*, trevian::ResultTargetCount> columns,
                     std::array<trevian::TLineSeries*, 2> series);

    std::string PromptText(const std::string& caption, const std::string& prompt,
                           const std::string& defaultText) override;
    void AppendLine(trevian::ResultTarget target, const std::string& line) override;
    void AddPoint(trevian::SeriesTarget series, double value, const std::string& label) override;

private:
    std::array<trevian::TMemo*, trevian::ResultTargetCount> columns_;
    std::array<trevian::TLineSeries*, 2> series_;
};
