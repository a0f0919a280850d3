/*
 * Carries one series through ComputeTrend, ComputeGrowth and ComputeVerdicts, in that order, each
 * step reading what the one before stored.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trevian {

// Room for 31 years, indexed 1..31 (element 0 is unused).
inline constexpr int MaxYears = 31;
using YearValues = std::array<float, MaxYears + 1>;

struct TrendData {
    std::int32_t FirstYear = 0;
    std::int32_t LastYear = 0;
    std::int32_t YearCount = 0;
    YearValues Actual{};
    YearValues Fitted{};
    YearValues Deviation{};
    // ComputeTrend adds onto these four sums without clearing them, so they must start at zero.
    float SumXY = 0;
    float SumX = 0;
    float SumY = 0;
    float SumXX = 0;
    float B = 0;
    float A = 0;
    double GrowthRate = 0;
    float GrowthIncrement = 0;
    std::vector<std::string> VerdictLines;
};

} // namespace trevian
