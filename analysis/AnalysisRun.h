#pragma once

#include <cstdint>
#include <string>

namespace trevian {

enum class ResultColumn { Memo1 = 1, Memo2, Memo3, Memo4, Memo5, Memo6, Memo7 };
enum class ChartSeries { Series1, Series2 };

// 0xRRGGBB
using Colour = std::uint32_t;
inline constexpr Colour clRed = 0xFF0000;
inline constexpr Colour clGreen = 0x008000;

// Everything a run needs from the windows.
class AnalysisSurroundings {
public:
    virtual ~AnalysisSurroundings() = default;
    // Returns the edited text when confirmed, the default unchanged when cancelled.
    virtual std::string PromptText(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultText) = 0;
    virtual void AppendLine(ResultColumn column, const std::string& line) = 0;
    // x is the series' current point count.
    virtual void AddPoint(ChartSeries series, double value, const std::string& label,
                          Colour colour) = 0;
};

// One analysis: the prompts, the computation and the appended results. Errors leave as exceptions
// and keep what was appended before them.
void RunAnalysis(AnalysisSurroundings& surroundings);

} // namespace trevian
