// The runs of an analysis history as parts of the chart: each its own ribbon, a real year axis
// over all of them, only the last one drawn when so chosen, one of them marked.
#include "chart/Chart.h"
#include "chart/ChartLayout.h"

#include "tests/chart/ChartExample.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace trevian {
namespace {

using namespace chart_testing;

// The years of one run, both ends included. A single year has first equal to last; first must not
// be above last, or the fixture adds no points for that part.
struct Period {
    int first;
    int last;
};

struct PartsCase {
    // Becomes part of the test's name, so it keeps to letters, digits and underscores. The gap
    // test also compares it to pick out the one case with a real gap, so renaming that case means
    // changing both places.
    const char* name;
    std::vector<Period> periods;
    // Whether the dense drawing (many points a pixel column) is in play.
    bool dense;
};

// GoogleTest finds this function by the argument's type and prints the short name in place of the
// bytes of the struct.
void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name;
}

class ChartParts_ : public testing::TestWithParam<PartsCase> {
protected:
    // Builds one part for each period and fills both series. Keys run from 1, part indices from 0.
    // Each run lies one higher than the run before it: for run 2 the year 2005 gives 10 + 2 + 2005
    // % 3 = 13 as the actual value and 12.5 as the trend, so runs over the same years stay apart.
    ChartParts_() {
        chart.resize(609, 281);
        QPalette palette = chart.palette();
        palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        chart.setPalette(palette);
        actual = chart.AddSeries(QStringLiteral("фактическая"), kRed);
        trend = chart.AddSeries(QStringLiteral("тенденция"), kGreen);
        int number = 0;
        for (const Period& period : GetParam().periods) {
            ++number;
            // Must precede the points of the run, because points belong to the part opened last.
            chart.BeginPart(number, QStringLiteral("Анализ %1").arg(number));
            for (int year = period.first; year <= period.last; ++year) {
                const QString label = QString::number(year);
                // AddAt sets x to the year itself, where Add would number the points. Runs over
                // the same years therefore share x positions, and x may step back from one part to
                // the next.
                actual->AddAt(year, 10 + number + (year % 3), label, kRed);
                trend->AddAt(year, 10 + number + 0.5, label, kGreen);
            }
        }
    }
    ChartLayout Layout() const {
        return ComputeChartLayout(chart, QRectF(chart.rect()), chart.font());
    }
    TChart chart;
    TLineSeries* actual;
    TLineSeries* trend;
};

TEST_P(ChartParts_, NoRibbonStretchCrossesFromOneRunToTheNext) {
    for (const TLineSeries* series : {actual, trend}) {
        // Each series has one colour throughout and no gaps in its values, so only the border
        // between parts can end a stretch. With 1990 to 1995 followed by 2005 to 2012, points 5
        // and 6 must lie in different stretches.
        for (const RibbonIndex::Run& run : series->Ribbon().Runs()) {
            EXPECT_EQ(series->PartOf(run.first), series->PartOf(run.last))
                << run.first << " to " << run.last;
        }
    }
    EXPECT_EQ(chart.PartCount(), static_cast<int>(GetParam().periods.size()));
}

TEST_P(ChartParts_, YearAxisRunsInOrderOverEveryRunShown) {
    // The bounds are taken over all periods since a later run may hold earlier years: 2010 to 2015
    // followed by 1999 to 2003 must give an axis from 1999 to 2015.
    int low = GetParam().periods.front().first;
    int high = GetParam().periods.front().last;
    for (const Period& period : GetParam().periods) {
        low = std::min(low, period.first);
        high = std::max(high, period.last);
    }
    const ChartLayout layout = Layout();
    EXPECT_EQ(layout.xMinimum, low);
    EXPECT_EQ(layout.xMaximum, high);
    ASSERT_GE(layout.bottomTicks.size(), 2u);
    // Ticks placed in the order the points were added would step back where runs overlap or come
    // out of order; both position and year must rise strictly.
    for (std::size_t k = 1; k < layout.bottomTicks.size(); ++k) {
        const ChartTick& before = layout.bottomTicks[k - 1];
        const ChartTick& tick = layout.bottomTicks[k];
        EXPECT_LT(before.position, tick.position);
        EXPECT_LT(before.label.text.toInt(), tick.label.text.toInt())
            << before.label.text.toStdString() << " before " << tick.label.text.toStdString();
        // Each label is its year, where the year stands.
        EXPECT_DOUBLE_EQ(tick.position, layout.XPixel(tick.label.text.toInt()));
    }
}

TEST_P(ChartParts_, OnlyTheLastRunSetsTheAxesWhenOnlyItIsShown) {
    chart.SetShownParts(ChartParts::LastOnly);
    const Period last = GetParam().periods.back();
    const ChartLayout layout = Layout();
    // A single year has no span, so the axis opens by one year on each side: 2005 alone gives 2004
    // to 2006.
    EXPECT_EQ(layout.xMinimum, last.first == last.last ? last.first - 1 : last.first);
    EXPECT_EQ(layout.xMaximum, last.first == last.last ? last.first + 1 : last.last);
    for (int p = 0; p < chart.PartCount(); ++p) {
        EXPECT_EQ(chart.PartShown(p), p + 1 == chart.PartCount()) << p;
    }
    EXPECT_EQ(chart.ShownPartCount(), 1);
    // The value axis covers the last run's values, not the higher ones of the others.
    const double lastHigh = chart.PartCount() + 10 + 2;
    // The last run's values reach at most 10 + its number + 2, as year % 3 is at most 2. With five
    // runs that is 17, and the maximum may be rounded up but must stay below 20.
    EXPECT_LT(layout.valueScale.maximum, lastHigh + 3);
}

// Between two runs that leave a gap of years nothing of either series is painted.
TEST_P(ChartParts_, NothingIsPaintedInTheGapBetweenTwoRuns) {
    const auto& periods = GetParam().periods;
    int gaps = 0;
    for (std::size_t k = 1; k < periods.size(); ++k) {
        // The years strictly between two neighbouring runs: 1995 and 2005 give 1996 to 2004. For
        // overlapping or reversed runs the first exceeds the last, as with 2016 and 1998, and the
        // pair is skipped.
        const int gapFirst = periods[k - 1].last + 1;
        const int gapLast = periods[k].first - 1;
        // Two closed ranges overlap when each starts no later than the other ends. The gap from
        // 2005 to 2011 between the last two runs of the session is covered by the first run, 1996
        // to 2020, which rightly paints there.
        const bool covered = std::any_of(periods.begin(), periods.end(), [&](const Period& p) {
            return p.first <= gapLast && p.last >= gapFirst;
        });
        if (gapFirst > gapLast || covered) {
            continue;
        }
        ++gaps;
        const ChartLayout layout = Layout();
        const QImage image = chart.grab().toImage();
        // A ribbon reaches the box's depth to the right of its last point.
        const int from = static_cast<int>(layout.XPixel(periods[k - 1].last) + layout.depth) + 3;
        const int to = static_cast<int>(layout.XPixel(periods[k].first)) - 3;
        // If the margins used up the gap, the loops would look at no column and the check would
        // pass without testing anything.
        ASSERT_LT(from, to);
        int coloured = 0;
        for (int x = from; x <= to; ++x) {
            for (int y = static_cast<int>(layout.front.top() - layout.depth);
                 y <= static_cast<int>(layout.front.bottom()); ++y) {
                const QColor c = image.pixelColor(x, y);
                // The limits are wider than those for full colours elsewhere, so darker shades of
                // a ribbon count as paint too.
                coloured += (c.red() > 180 && c.green() < 90) || (c.green() > 90 && c.red() < 60);
            }
        }
        EXPECT_EQ(coloured, 0) << "between runs " << k << " and " << k + 1;
    }
    // Proves that the expected case really reached the pixel check, and that the others were
    // skipped for having no open gap.
    EXPECT_EQ(gaps, std::string(GetParam().name) == "two_runs_with_a_gap" ? 1 : 0);
}

TEST_P(ChartParts_, ASelectedRunStaysInFullColourAndTheOthersGoPale) {
    const auto strongRed = [](QColor c) {
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    // Grabs a new image on each call, so the second count sees the highlight set in between.
    const auto count = [this](const auto& match) {
        const QImage image = chart.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += match(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    const int before = count(strongRed);
    chart.SetHighlightedPart(chart.PartCount() - 1);
    const int after = count(strongRed);
    // With one part there is no other to fade, so selecting it must leave the number of strong red
    // pixels as it was.
    if (chart.PartCount() == 1) {
        EXPECT_EQ(after, before);
    } else {
        EXPECT_LT(after, before);
        EXPECT_GT(after, 0);
        EXPECT_TRUE(chart.PartFaded(0));
        EXPECT_FALSE(chart.PartFaded(chart.PartCount() - 1));
    }
}

// The histories cover nested and overlapping years, an open gap, runs in reverse order and a last
// run of one year. The dense one puts 3000 + 2501 = 5501 points in each series, far more than the
// chart has pixel columns.
INSTANTIATE_TEST_SUITE_P(
    Histories, ChartParts_,
    testing::Values(
        PartsCase{"one_run", {{1999, 2002}}, false},
        PartsCase{"five_runs_of_the_session",
                  {{1996, 2020}, {2005, 2020}, {2010, 2020}, {2000, 2004}, {2012, 2020}},
                  false},
        PartsCase{"two_runs_with_a_gap", {{1990, 1995}, {2005, 2012}}, false},
        PartsCase{"a_later_run_before_an_earlier_one", {{2010, 2015}, {1999, 2003}}, false},
        PartsCase{"a_single_year_last", {{1999, 2010}, {2005, 2005}}, false},
        PartsCase{"dense_runs", {{1, 3000}, {1500, 4000}}, true}),
    [](const testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

TEST(ChartPartsBookkeeping, AnEmptyLastPartIsTakenOverAndClearForgetsTheParts) {
    TChart chart;
    TLineSeries* series = chart.AddSeries(QStringLiteral("фактическая"), kRed);
    chart.BeginPart(1, QStringLiteral("Анализ 1"));
    series->AddAt(2000, 1, QStringLiteral("2000"), kRed);
    series->AddAt(2001, 2, QStringLiteral("2001"), kRed);
    // A run that failed before its points leaves no part of its own behind.
    chart.BeginPart(2, QStringLiteral("Анализ 2"));
    // Part 2 got no points, so this call takes over its place: key 3 is found at index 1, and key
    // 2 is no longer known and gives -1.
    chart.BeginPart(3, QStringLiteral("Анализ 3"));
    series->AddAt(2000, 5, QStringLiteral("2000"), kRed);
    EXPECT_EQ(chart.PartCount(), 2);
    EXPECT_EQ(chart.PartOfKey(3), 1);
    EXPECT_EQ(chart.PartOfKey(2), -1);
    // The pair holds the first and the last point index, both included; the second part has only
    // point 2.
    EXPECT_EQ(series->PartPoints(1), std::pair(2, 2));
    EXPECT_EQ(series->PartOf(1), 0);
    EXPECT_EQ(series->PartOf(2), 1);
    chart.Clear();
    // One empty part remains after Clear, not zero, and the next BeginPart takes it over, so the
    // count stays at 1 and the title is the new one.
    EXPECT_EQ(chart.PartCount(), 1);
    EXPECT_EQ(series->Count(), 0);
    chart.BeginPart(1, QStringLiteral("Анализ 1"));
    EXPECT_EQ(chart.PartCount(), 1);
    EXPECT_EQ(chart.PartTitle(0), "Анализ 1");
}

} // namespace
} // namespace trevian
