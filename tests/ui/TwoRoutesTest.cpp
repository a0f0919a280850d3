/*
 * Runs the same year series through a window twice, once by answering prompts and once by filling
 * a table, and requires both runs to leave the same results. Each case pairs table cells with the
 * texts that answer the prompts, and the expected outcome is worked out from those texts alone.
 * Look takes a snapshot after each run, and the first snapshot must be taken before Restart.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/ui/DataWindowFixture.h"
#include "tests/ui/ScenarioRunner.h"

namespace trevian::testing {
namespace {

// A table as the user fills it, and the texts a user would type into the prompts for the same
// series: the first year, the last year, then each value with the window's separator (".").
struct TableCase {
    std::string name;
    int firstYear;
    QStringList cells;
    // Ends where the run stops asking, so it can be shorter than the cells: 1E39 followed by 1
    // lists two years and only the first value.
    std::vector<std::string> typed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase.
void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

// The last year typed is firstYear plus the number of cells minus one: four cells from 1999 give
// 2002, and no cells from 2000 give 1999.
std::vector<TableCase> TableCases() {
    QStringList thirty, thirtyOne;
    std::vector<std::string> thirtyTyped = {"1991", "2020"};
    // Gives falling values from 200.25 down to 113.25, all positive.
    for (int i = 0; i < 30; ++i) {
        const std::string value = std::to_string(200 - 3 * i) + ".25";
        thirty << QString::fromStdString(value);
        thirtyTyped.push_back(value);
    }
    thirtyOne = thirty;
    thirtyOne << "5";
    return {
        {"four years", 1999, {"10", "12", "13", "15"}, {"1999", "2002", "10", "12", "13", "15"}},
        {"five years",
         1999,
         {"100", "90", "85", "70", "60"},
         {"1999", "2003", "100", "90", "85", "70", "60"}},
        {"thirty years", 1991, thirty, thirtyTyped},
        {"thirty-one years are refused before the values", 1990, thirtyOne, {"1990", "2020"}},
        {"decimal comma, spaces and digit groups",
         2001,
         {"12,3", " 12.5 ", "1 234,5", "1\u00a0000"},
         {"2001", "2004", "12.3", "12.5", "1234.5", "1000"}},
        {"an empty table", 2000, {}, {"2000", "1999"}},
        {"one year", 2000, {"5"}, {"2000", "2000", "5"}},
        {"value beyond single precision", 1999, {"1E39", "1"}, {"1999", "2000", "1E39"}},
        {"zero trend at the first year", 2001, {"0", "1", "2"}, {"2001", "2003", "0", "1", "2"}},
        {"all zero", 2001, {"0", "0", "0"}, {"2001", "2003", "0", "0", "0"}},
        {"trend changes sign", 2001, {"1", "0", "-1"}, {"2001", "2003", "1", "0", "-1"}},
    };
}

class TwoRoutesTest : public DataWindowTestOf<WindowScenarioTest>,
                      public ::testing::WithParamInterface<TableCase> {
protected:
    struct Seen {
        std::array<QStringList, 7> lines;
        std::vector<std::pair<double, QString>> points[2];
        RunRecord record;
    };

    // Copies everything out by value, so the result stays usable after the window is restarted.
    Seen Look() const {
        Seen seen;
        seen.lines = AllLines();
        for (int k = 0; k < 2; ++k) {
            const TLineSeries* series = Chart()->Series(k);
            for (int i = 0; i < series->Count(); ++i) {
                seen.points[k].emplace_back(series->YValue(i), series->Label(i));
            }
        }
        // An ASSERT can't be used in a function that returns a value, so the check below keeps
        // back() off an empty history.
        EXPECT_EQ(Form1->History().Runs().size(), 1u);
        if (!Form1->History().Runs().empty()) {
            seen.record = Form1->History().Runs().back();
        }
        return seen;
    }
};

// The table answers the run's prompts with the texts of its cells: the columns, the chart, the
// record and every box are those of the same texts typed into the prompts.
TEST_P(TwoRoutesTest, TheTableAndThePromptsGiveTheSameRun) {
    const TableCase& c = GetParam();
    const Scenario scenario{c.name, WithSeparator(c.typed, Separator()), {}};
    const Outcome outcome = Expected(scenario, Separator());
    // Stops here on a mismatch, before the window is driven with too few or too many texts.
    ASSERT_EQ(outcome.prompts.size(), c.typed.size()) << "the case types every prompt";

    ModalDriver typing;
    RunThroughWindow(typing, scenario, outcome);
    const Seen prompted = Look();

    // Look expects exactly one run again, so the prompted run must be gone from the history by
    // then.
    Restart();
    Fill(c.firstYear, c.cells);
    ModalDriver table;
    // The expected boxes are registered before Analyse starts, the domain error ahead of the run's
    // own error.
    if (outcome.domainError) {
        table.ExpectMessageBox(ExecutableName(), "pow: DOMAIN error", QMessageBox::Critical)
            .Accept();
    }
    if (outcome.error) {
        ExpectErrorBox(table, ErrorBoxText(QString::fromStdString(*outcome.error)));
    }
    Analyse(table);
    const Seen tabled = Look();

    EXPECT_EQ(tabled.lines, prompted.lines);
    EXPECT_EQ(tabled.points[0], prompted.points[0]);
    EXPECT_EQ(tabled.points[1], prompted.points[1]);
    EXPECT_EQ(tabled.record.firstYear, prompted.record.firstYear);
    EXPECT_EQ(tabled.record.lastYear, prompted.record.lastYear);
    EXPECT_EQ(tabled.record.values, prompted.record.values);
    EXPECT_EQ(tabled.record.trend, prompted.record.trend);
    EXPECT_EQ(tabled.record.lines, prompted.record.lines);
    EXPECT_EQ(tabled.record.errors, prompted.record.errors);
    // The cells are as the user left them.
    EXPECT_EQ(Model().State().values, c.cells);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoRoutesTest, ::testing::ValuesIn(TableCases()),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique: "one year" becomes "one_year", so names differing only
                             // in punctuation would clash.
                             for (char ch : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace trevian::testing
