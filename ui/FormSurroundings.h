#pragma once

#include <array>

#include "AnalysisRun.h"

namespace trevian {
class TMemo;
class TLineSeries;
} // namespace trevian

// Gives an analysis run the main window's prompt, columns and chart series.
class FormSurroundings : public trevian::AnalysisSurroundings {
public:
    FormSurroundings(std::array<trevian::TMemo*, 7> columns,
                     std::array<trevian::TLineSeries*, 2> series);

    std::string PromptText(const std::string& caption, const std::string& prompt,
                           const std::string& defaultText) override;
    void AppendLine(trevian::ResultColumn column, const std::string& line) override;
    void AddPoint(trevian::ChartSeries series, double value, const std::string& label,
                  trevian::Colour colour) override;

private:
    std::array<trevian::TMemo*, 7> columns_;
    std::array<trevian::TLineSeries*, 2> series_;
};
