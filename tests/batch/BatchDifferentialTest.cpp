/*
 * Draws random series from a fixed seed, writes them as one input table, and works out beside it
 * the rows the batch should produce. Generator plans each series, about a third of them with a
 * fault; WriteLong or WriteWide then lays out the text and notes where the value cells land. Error
 * texts quote those positions, so expectations are built only after the layout: FailsBefore serves
 * series whose table is itself broken, WindowRun the rest. The test body runs RunBatch with both
 * job counts and compares rows in order. All draws share one generator, so an added or moved draw
 * changes the later series.
 */
#include "batch/BatchJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/batch/BatchTestSupport.h"
#include "batch/ChunkParser.h"
#include "errors/Exceptions.h"
#include "analysis/NumberText.h"
#include "tests/support/ScriptedSurroundings.h"
#include "batch/SeriesRun.h"
#include "tests/support/TestFolder.h"
#include "analysis/StatisticsText.h"

// Thousands of random series through trevian-batch and, one by one, through the window's run
// with scripted prompts typed as a user would type the cells; every figure and every error text
// must be the same, and the output the same for one job and for fifteen.

namespace trevian::batch {
namespace {

using testing::ReadCsv;
using testing::ReadFile;
using testing::ToCp1251;
using testing::WriteFile;

// Fifteen figures, the exact/normal mark, the forecast year and two forecasts of three figures: 15
// + 1 + 1 + 6 = 23. WindowRun must push exactly this many cells, and rows without statistics are
// padded by it.
constexpr std::size_t StatisticsColumns = 23;

// The text is built in UTF-8 whatever the choice; the test converts it or adds the byte order mark
// just before writing the file.
enum class Encoding { Utf8, Utf8Bom, Cp1251 };
enum class Shape { LongGrouped, LongShuffled, Wide, Rate };

// fileMark is the decimal mark of the input and also settles its delimiter: ',' gives ';',
// anything else gives ','. outputComma does the same for the output on its own, so the two sides
// may differ.
struct Config {
    const char* name;
    Shape shape;
    Encoding encoding;
    char fileMark;
    bool outputComma;
    int series;
};

// GoogleTest finds this overload by argument lookup; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const Config& config, std::ostream* out) {
    *out << config.name;
}

// What the test knows of one series: its cells as written, and what the window would show.
struct Expected {
    std::vector<std::string> key;
    // Nine cells with the error at index 8, then the statistics, so 32 cells whether or not the
    // series succeeded.
    std::vector<std::string> row;                // first_year .. error
    std::vector<std::vector<std::string>> years; // year, value, trend, deviation
};

// One cell of the input: its text (UTF-8) and, once written, its line and column.
struct CellAt {
    // Both count from 1; zero remains where no cell was written, as for the missing year of a gap.
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// BadYear, BadPopulation, Repeated and Gap are expected to stop a series before its analysis, so
// the writers spell out their messages. The other kinds are typed into the window's run, and
// whatever it answers is the expectation.
enum class Fault {
    None,
    BadValue,
    Overflow,
    LongPeriod,
    OneYear,
    Gap,
    Repeated,
    BadYear,
    Zeros,
    ThroughZero,
    BadPopulation
};

// The size of values is the number of years in every shape. A missing year keeps its entry here
// and is left out only when the table is written.
struct SeriesPlan {
    std::vector<std::string> key;
    std::int32_t firstYear = 0;
    // One entry a year, canonical with "." (or a bad text); for rates the two counts.
    std::vector<std::string> values;
    // Cases first, population second; filled only for rates, where values holds an empty text for
    // each year.
    std::vector<std::pair<std::string, std::string>> counts;
    Fault fault = Fault::None;
    // The year missing, repeated or spoilt, and the index of a bad value.
    std::size_t faultIndex = 0;
};

// Swaps every point, so the bad text "1.2.3" becomes "1,2,3" in a comma file and stays just as
// bad.
std::string Mark(std::string text, char mark) {
    if (mark != '.') {
        std::replace(text.begin(), text.end(), '.', mark);
    }
    return text;
}

// The one source of randomness for plans and row order. The same seed and standard library give
// the same table, so a failing series can be reproduced.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Both ends are included, which is why array picks below pass the size less one.
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    // Forms 4 to 9 share the default, so six values in ten are plain decimals. The fraction is not
    // padded: 12 and 7 give "12.7", not "12.0007". The first three numbers are drawn whatever the
    // form.
    std::string ValueText() {
        const int form = Uniform(0, 9);
        const int whole = Uniform(0, 900);
        const int fraction = Uniform(0, 9999);
        switch (form) {
        case 0:
            return std::to_string(whole);
        case 1:
            return std::to_string(whole) + "." + std::to_string(fraction % 10);
        case 2:
            // At most 49 below zero, and "-0.0" can come out as well.
            return "-" + std::to_string(whole % 50) + "." + std::to_string(fraction % 100);
        case 3:
            // The exponent costs a fourth draw; 5, 25 and -3 give "5.25E-3".
            return std::to_string(whole % 10) + "." + std::to_string(fraction) + "E" +
                   std::to_string(Uniform(-3, 3));
        default:
            return std::to_string(whole) + "." + std::to_string(fraction);
        }
    }

    // Rolls 0 to 64 leave the series sound, so 35 in 100 get a fault, picked evenly from the list
    // for the shape.
    Fault PickFault(bool wide, bool rate) {
        const int roll = Uniform(0, 99);
        if (roll < 65) {
            return Fault::None;
        }
        static const Fault longFaults[] = {Fault::BadValue, Fault::Overflow, Fault::LongPeriod,
                                           Fault::OneYear,  Fault::Gap,      Fault::Repeated,
                                           Fault::BadYear,  Fault::Zeros,    Fault::ThroughZero};
        // Repeated and BadYear are absent because a wide table has one year cell for a whole row:
        // spoiling it would hit the other series too.
        static const Fault wideFaults[] = {Fault::BadValue,   Fault::Overflow, Fault::LongPeriod,
                                           Fault::OneYear,    Fault::Gap,      Fault::Zeros,
                                           Fault::ThroughZero};
        // Rates have no value text to spoil, so the faults that edit or choose values are replaced
        // by one in the population.
        static const Fault rateFaults[] = {Fault::BadPopulation, Fault::LongPeriod, Fault::OneYear,
                                           Fault::Gap,           Fault::Repeated,   Fault::BadYear,
                                           Fault::Zeros};
        if (rate) {
            return rateFaults[Uniform(0, std::size(rateFaults) - 1)];
        }
        if (wide) {
            return wideFaults[Uniform(0, std::size(wideFaults) - 1)];
        }
        return longFaults[Uniform(0, std::size(longFaults) - 1)];
    }

    // Draws one series whole, fault included. The fault is chosen first because it decides the
    // number of years, and the texts are spoilt last, once they exist.
    SeriesPlan Plan(int index, bool wide, bool rate) {
        SeriesPlan plan;
        if (wide) {
            plan.key = {"Ряд " + std::to_string(index)};
        } else {
            // Quotient and remainder together make the pair unique: index 15 gives 2 and 1, index
            // 16 gives 2 and 2. Neighbouring series share the first key cell, so both cells are
            // needed to tell them apart.
            plan.key = {"Район " + std::to_string(index / 7),
                        "Болезнь " + std::to_string(index % 7)};
        }
        plan.fault = PickFault(wide, rate);
        int years = Uniform(2, 30);
        // Sound series stop at 30 years, so a long period starts just past that, at 31.
        if (plan.fault == Fault::LongPeriod) {
            years = Uniform(31, 34);
        } else if (plan.fault == Fault::OneYear) {
            years = 1;
        } else if (plan.fault == Fault::Gap || plan.fault == Fault::Repeated) {
            // Three years is the least that has a year strictly between the first and the last.
            years = Uniform(3, 30);
        }
        // A wide series must fit the rows WriteWide lays out from 1990. With 34 years the offset
        // is 0 to 6, so the last year is at most 1990 + 6 + 33 = 2029. Long tables have no such
        // bound.
        plan.firstYear = wide ? 1990 + Uniform(0, 40 - std::min(years, 40)) : Uniform(1950, 2020);
        for (int i = 0; i < years; ++i) {
            if (rate) {
                const std::string population =
                    std::to_string(Uniform(1000, 3000000)) + (Uniform(0, 3) == 0 ? ".5" : "");
                plan.counts.emplace_back(std::to_string(Uniform(0, 20000)), population);
                // Keeps values as long as counts, since the writers and FailsBefore take the
                // number of years from it.
                plan.values.emplace_back();
                continue;
            }
            if (plan.fault == Fault::Zeros) {
                plan.values.emplace_back("0");
            } else if (plan.fault == Fault::ThroughZero) {
                // Falls by 13 a year: 40.25, 27.25, 14.25, 1.25, then -12.25, so the sign changes
                // only from the fifth year on.
                plan.values.push_back(std::to_string(40 - 13 * i) + ".25");
            } else {
                plan.values.push_back(ValueText());
            }
        }
        // Stays off both ends when there are three years or more: 10 years give 1 to 8. A gap at
        // an end would merely shorten the period and not be a gap.
        plan.faultIndex = static_cast<std::size_t>(Uniform(1, std::max(1, years - 2)));
        // Reached with a single year, where the draw gives 1 but only index 0 exists.
        if (plan.faultIndex >= plan.values.size()) {
            plan.faultIndex = 0;
        }
        if (plan.fault == Fault::BadValue) {
            plan.values[plan.faultIndex] = Uniform(0, 1) ? "abc" : "1.2.3";
        } else if (plan.fault == Fault::Overflow) {
            // Well formed as a number, but above the largest single-precision float, about 3.4E38.
            // It has no point, so it reads the same under either decimal mark.
            plan.values[plan.faultIndex] = "1E39";
        } else if (plan.fault == Fault::BadPopulation) {
            plan.counts[plan.faultIndex].second = Uniform(0, 1) ? "0" : "много";
        }
        return plan;
    }

    // Uses the same engine as the plans, so it must run after they are all drawn if grouped and
    // shuffled tables are to hold the same series.
    template <typename T> void Shuffle(std::vector<T>& items) {
        std::shuffle(items.begin(), items.end(), random_);
    }

private:
    std::mt19937 random_;
};

// The window's run of one series, typed: the texts as a user with the output's separator would
// enter them, and the errors as the boxes show them.
Expected WindowRun(const SeriesPlan& plan, const std::vector<std::string>& typed,
                   const std::string& separator, const std::vector<CellAt>& cells,
                   const std::string& source) {
    Expected expected;
    expected.key = plan.key;
    // The prompts are answered in order: first year, last year, then one value a year. For 1990
    // and ten values the first two answers are 1990 and 1999.
    const auto years = static_cast<std::int32_t>(typed.size());
    std::deque<std::optional<std::string>> answers = {FormatInt(plan.firstYear),
                                                      FormatInt(plan.firstYear + years - 1)};
    answers.insert(answers.end(), typed.begin(), typed.end());
    ScriptedSurroundings window(answers);
    RunRecord record;
    RunContext context{DecimalSeparator(separator), [](const std::string&) {}};
    bool threw = false;
    // A refused value or a failed computation ends the run by an exception. That is an expected
    // outcome here: the record and the window keep what was reached, and the row is built from
    // them.
    try {
        RunAnalysis(window, context, record);
    } catch (const Exception&) {
        threw = true;
    }
    std::string error;
    for (std::size_t i = 0; i < record.errors.size(); ++i) {
        if (i > 0) {
            error += " / ";
        }
        // Only the error that ended the run gets a cell position and the box text; earlier ones
        // were recorded while the run went on and are joined as they are.
        const bool last = threw && i + 1 == record.errors.size();
        if (!last) {
            error += record.errors[i];
            continue;
        }
        // The batch names the cell the run refused.
        const std::size_t refused = record.values.size();
        // Two prompts for the years, one for each accepted value and one for the refused value
        // make refused + 3. A failure after the fifth and last value has 7 prompts and 5 values, 7
        // against 8, so no cell is named.
        if (window.prompts.size() == refused + 3) {
            const CellAt& at = cells[refused];
            error +=
                source + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
            // For an overflow the cell's text is expected in quotes between the position and the
            // message.
            if (typed[refused] == "1E39") {
                error += "'1E39': ";
            }
        }
        error += ErrorBoxText(record.errors[i]);
    }
    // Gives an empty text for a line the window never showed, which is how a run that stopped
    // early gets blank cells. The prefix is cut only if the line starts with it.
    const auto column = [&](ResultTarget target, std::size_t i, std::string_view prefix = {}) {
        const std::vector<std::string> lines = window.Column(target);
        if (i >= lines.size()) {
            return std::string();
        }
        return lines[i].substr(lines[i].starts_with(prefix) ? prefix.size() : 0);
    };
    expected.row = {FormatInt(plan.firstYear),
                    FormatInt(plan.firstYear + years - 1),
                    column(ResultTarget::Equation, 0, "a="),
                    column(ResultTarget::Equation, 1, "b="),
                    column(ResultTarget::Growth, 0),
                    column(ResultTarget::Growth, 2),
                    column(ResultTarget::Conclusions, 0),
                    column(ResultTarget::Conclusions, 1),
                    error};
    // The statistics the window's run kept, once it computed the trend.
    if (record.statistics) {
        const LinearFitStatistics& linear = record.statistics->linear;
        const LogLinearFitStatistics& logLinear = record.statistics->logLinear;
        const MannKendallStatistics& mannKendall = record.statistics->mannKendall;
        for (const Figure* figure :
             {&linear.bStandardError, &linear.bLower, &linear.bUpper, &linear.t, &linear.p,
              &linear.rSquared, &logLinear.apc, &logLinear.apcLower, &logLinear.apcUpper,
              &logLinear.p, &mannKendall.s, &mannKendall.variance, &mannKendall.z, &mannKendall.p,
              &mannKendall.senSlope}) {
            // Compared by address, not by value: the pointers lead into the record itself, so this
            // picks out the three p-values, which have their own text form.
            const bool probability =
                figure == &linear.p || figure == &logLinear.p || figure == &mannKendall.p;
            expected.row.push_back(probability ? ProbabilityText(*figure, separator, 15)
                                               : FigureText(*figure, separator, 15));
        }
        // Blank without a p-value, since there is then no method to name.
        expected.row.push_back(!mannKendall.p.value ? "" : mannKendall.exact ? "exact" : "normal");
        // The forecast year is the one after the period: 1990 with ten years gives 2000.
        expected.row.push_back(FormatInt(plan.firstYear + years));
        for (const Forecast* forecast : {&linear.forecast, &logLinear.forecast}) {
            const ForecastFigures& next = forecast->front();
            for (const Figure* figure : {&next.value, &next.lower, &next.upper}) {
                expected.row.push_back(FigureText(*figure, separator, 15));
            }
        }
    } else {
        // Blank statistics keep the row at full width, so the columns still line up with the
        // batch's.
        expected.row.resize(expected.row.size() + StatisticsColumns);
    }
    const std::vector<std::string> shownYears = window.Column(ResultTarget::Years);
    for (std::size_t i = 0; i < shownYears.size(); ++i) {
        expected.years.push_back({shownYears[i], column(ResultTarget::Values, i),
                                  column(ResultTarget::Trend, i),
                                  column(ResultTarget::Deviation, i)});
    }
    return expected;
}

// Builds the row of a series that never reaches the analysis: key, error and, if the table's years
// could be read, the period. The list of years stays empty, so the test expects no year rows for
// it.
Expected FailsBefore(const SeriesPlan& plan, std::string error, bool yearsKnown) {
    Expected expected;
    expected.key = plan.key;
    // A missing year still has its entry in values, so the period ends where it was planned to.
    const auto last = plan.firstYear + static_cast<std::int32_t>(plan.values.size()) - 1;
    expected.row = {yearsKnown ? FormatInt(plan.firstYear) : "",
                    yearsKnown ? FormatInt(last) : "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    "",
                    ErrorBoxText(error)};
    expected.row.resize(expected.row.size() + StatisticsColumns);
    return expected;
}

class BatchDifferentialTest : public ::testing::TestWithParam<Config> {
protected:
    trevian::testing::TestFolder folder_{"batch-diff"};
};

struct Written {
    std::string text;
    std::vector<Expected> expected; // in the order of first appearance
};

// A column is counted in characters, as an editor shows the line in any encoding.
std::uint64_t Characters(std::string_view text) {
    return static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Lays out the rows of a long table, each row's cells with their line and column.
struct LongRow {
    std::size_t series;
    std::size_t index; // the year's index in the series
    std::vector<std::string> cells;
    // Index 3 is the value, or the cases for rates; 4 is the population. The year is at index 2.
    int valueCell; // the cell a value problem is reported at
};

// Plans all series, lays out their rows, shuffles them if asked, and only then assigns lines and
// columns, because the shuffle decides both the positions and the order of the expected series.
Written WriteLong(const Config& config, Generator& random, const std::string& source) {
    const bool rate = config.shape == Shape::Rate;
    const char delimiter = config.fileMark == ',' ? ';' : ',';
    const std::string separator = config.outputComma ? "," : ".";
    std::vector<SeriesPlan> plans;
    std::vector<LongRow> rows;
    for (int s = 0; s < config.series; ++s) {
        SeriesPlan plan = random.Plan(s, false, rate);
        for (std::size_t i = 0; i < plan.values.size(); ++i) {
            // The year is left out of the rows but not of the plan, so the indices of later years
            // stay right.
            if (plan.fault == Fault::Gap && i == plan.faultIndex) {
                continue;
            }
            LongRow row{static_cast<std::size_t>(s), i, plan.key, 3};
            std::string year = FormatInt(plan.firstYear + static_cast<std::int32_t>(i));
            if (plan.fault == Fault::BadYear && i == plan.faultIndex) {
                year = "20x1";
            }
            row.cells.push_back(year);
            if (rate) {
                row.cells.push_back(Mark(plan.counts[i].first, config.fileMark));
                row.cells.push_back(Mark(plan.counts[i].second, config.fileMark));
                if (plan.fault == Fault::BadPopulation && i == plan.faultIndex) {
                    row.valueCell = 4;
                }
            } else {
                row.cells.push_back(Mark(plan.values[i], config.fileMark));
            }
            rows.push_back(row);
            // The same row twice, so the year is what clashes, not its value.
            if (plan.fault == Fault::Repeated && i == plan.faultIndex) {
                rows.push_back(row);
            }
        }
        plans.push_back(std::move(plan));
    }
    if (config.shape == Shape::LongShuffled) {
        random.Shuffle(rows);
    }

    Written written;
    written.text =
        rate ? "Регион,Болезнь,Год,Случаи,Население\n" : "Регион,Болезнь,Год,Заболеваемость\n";
    std::replace(written.text.begin(), written.text.end(), ',', delimiter);
    std::vector<std::vector<CellAt>> cellsAt(plans.size());
    for (std::size_t s = 0; s < plans.size(); ++s) {
        cellsAt[s].resize(plans[s].values.size());
    }
    std::vector<std::size_t> order;
    std::vector<bool> seen(plans.size());
    std::uint64_t line = 1;
    for (const LongRow& row : rows) {
        ++line;
        std::string text;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0) {
                text += delimiter;
            }
            const bool badYearRow = plans[row.series].fault == Fault::BadYear &&
                                    row.index == plans[row.series].faultIndex;
            // A bad year is reported at its own cell, so for that row the year's position is kept
            // in place of the value's.
            if (badYearRow ? c == 2 : static_cast<int>(c) == row.valueCell) {
                // Taken before the cell is added: the characters already in the line plus one is
                // where the cell starts.
                cellsAt[row.series][row.index] = {line, Characters(text) + 1};
            }
            text += row.cells[c];
        }
        written.text += text + "\n";
        // The batch is expected to write series in the order their first rows appear, which after
        // a shuffle is not the order of the plans.
        if (!seen[row.series]) {
            seen[row.series] = true;
            order.push_back(row.series);
        }
    }

    for (const std::size_t s : order) {
        const SeriesPlan& plan = plans[s];
        const std::int32_t faultYear = plan.firstYear + static_cast<std::int32_t>(plan.faultIndex);
        const CellAt& faultAt = cellsAt[s][plan.faultIndex];
        const std::string where = source + ":" + std::to_string(faultAt.line) + ":" +
                                  std::to_string(faultAt.column) + ": ";
        // These four kinds are settled here and never typed. For a bad year or population the
        // period cells are blank too; for a repeated or missing year the period is still shown.
        if (plan.fault == Fault::BadYear) {
            written.expected.push_back(
                FailsBefore(plan, where + "'20x1' is not a valid integer value", false));
            continue;
        }
        if (plan.fault == Fault::BadPopulation) {
            written.expected.push_back(FailsBefore(
                plan,
                where + "'" + plan.counts[plan.faultIndex].second + "' — не численность населения",
                false));
            continue;
        }
        if (plan.fault == Fault::Repeated) {
            written.expected.push_back(
                FailsBefore(plan, "Год " + FormatInt(faultYear) + " указан дважды", true));
            continue;
        }
        if (plan.fault == Fault::Gap) {
            written.expected.push_back(
                FailsBefore(plan, "Нет значения за " + FormatInt(faultYear) + " год", true));
            continue;
        }
        std::vector<std::string> typed;
        for (std::size_t i = 0; i < plan.values.size(); ++i) {
            if (rate) {
                // The counts keep "." in the plan so that std::stod reads them whole; the mark is
                // changed only in the resulting text. The 100000 must equal the ratePer the test
                // passes to the batch.
                typed.push_back(Mark(RateText(std::stod(plan.counts[i].first),
                                              std::stod(plan.counts[i].second), 100000),
                                     separator[0]));
            } else {
                const std::string& value = plan.values[i];
                const bool bad = value == "abc" || value == "1.2.3";
                // A good value is typed with the output's separator, so "12,5" in the file becomes
                // "12.5" for point output. A bad one keeps the file's mark, because the error is
                // expected to quote the cell as it stands in the file.
                typed.push_back(bad ? Mark(value, config.fileMark) : Mark(value, separator[0]));
            }
        }
        written.expected.push_back(WindowRun(plan, typed, separator, cellsAt[s], source));
    }
    return written;
}

// Here a series is a column and a year a row, so the expected order is simply the order of the
// columns.
Written WriteWide(const Config& config, Generator& random, const std::string& source) {
    const char delimiter = config.fileMark == ',' ? ';' : ',';
    const std::string separator = config.outputComma ? "," : ".";
    // Must match the 1990 in Generator::Plan. Series end by 2029 at the latest, while 45 rows run
    // to 2034, so the last five rows hold a year and empty cells.
    constexpr std::int32_t FirstYear = 1990;
    constexpr int Years = 45;
    std::vector<SeriesPlan> plans;
    for (int s = 0; s < config.series; ++s) {
        plans.push_back(random.Plan(s, true, false));
    }
    Written written;
    written.text = "Год";
    for (const SeriesPlan& plan : plans) {
        written.text += delimiter + plan.key[0];
    }
    written.text += "\n";
    std::vector<std::vector<CellAt>> cellsAt(plans.size());
    for (std::size_t s = 0; s < plans.size(); ++s) {
        cellsAt[s].resize(plans[s].values.size());
    }
    for (int y = 0; y < Years; ++y) {
        const std::int32_t year = FirstYear + y;
        std::string text = FormatInt(year);
        for (std::size_t s = 0; s < plans.size(); ++s) {
            // Written before the check below, so that a skipped cell is still an empty cell and
            // later series stay in their columns.
            text += delimiter;
            const SeriesPlan& plan = plans[s];
            const std::int64_t i = year - plan.firstYear;
            // Empty cells before or after the period only bound it; the one skipped for a gap has
            // filled cells on both sides and must be reported as missing.
            if (i < 0 || i >= static_cast<std::int64_t>(plan.values.size()) ||
                (plan.fault == Fault::Gap && static_cast<std::size_t>(i) == plan.faultIndex)) {
                continue;
            }
            cellsAt[s][static_cast<std::size_t>(i)] = {static_cast<std::uint64_t>(y + 2),
                                                       Characters(text) + 1};
            text += Mark(plan.values[static_cast<std::size_t>(i)], config.fileMark);
        }
        written.text += text + "\n";
    }
    for (std::size_t s = 0; s < plans.size(); ++s) {
        const SeriesPlan& plan = plans[s];
        if (plan.fault == Fault::Gap) {
            const std::int32_t year = plan.firstYear + static_cast<std::int32_t>(plan.faultIndex);
            written.expected.push_back(
                FailsBefore(plan, "Нет значения за " + FormatInt(year) + " год", true));
            continue;
        }
        std::vector<std::string> typed;
        for (const std::string& value : plan.values) {
            const bool bad = value == "abc" || value == "1.2.3";
            typed.push_back(bad ? Mark(value, config.fileMark) : Mark(value, separator[0]));
        }
        written.expected.push_back(WindowRun(plan, typed, separator, cellsAt[s], source));
    }
    return written;
}

TEST_P(BatchDifferentialTest, EveryFigureIsTheWindowsAndJobsDoNotMatter) {
    const Config& config = GetParam();
    // Cases with the same series count and file mark get the same seed, so the grouped and the
    // shuffled point tables start from the same plans: 20240 + 1500 + 46 = 21786 for both.
    Generator random(20240 + static_cast<unsigned>(config.series) + config.fileMark);
    const std::filesystem::path input = folder_.Path() / "input.csv";
    const std::string source = input.string();
    Written written = config.shape == Shape::Wide ? WriteWide(config, random, source)
                                                  : WriteLong(config, random, source);
    std::string bytes = written.text;
    // Done after positions are fixed; neither step shifts them, as CP1251 keeps one character for
    // one and the mark stands before the header line.
    if (config.encoding == Encoding::Cp1251) {
        bytes = ToCp1251(bytes);
    } else if (config.encoding == Encoding::Utf8Bom) {
        bytes = "\xEF\xBB\xBF" + bytes;
    }
    WriteFile(input, bytes);

    std::string outputs[2];
    std::string yearOutputs[2];
    // One job sets the reference order, and fifteen gives series the chance to finish out of turn.
    const unsigned jobs[2] = {1, 15};
    for (int k = 0; k < 2; ++k) {
        BatchOptions options;
        options.input = source;
        options.output = folder_.Path() / ("series-" + std::to_string(jobs[k]) + ".csv");
        options.years = folder_.Path() / ("years-" + std::to_string(jobs[k]) + ".csv");
        options.decimalComma = config.outputComma;
        options.jobs = jobs[k];
        options.messages = std::tmpfile();
        if (config.shape == Shape::Rate) {
            options.ratePer = 100000;
        }
        const int status = RunBatch(options);
        std::fclose(options.messages);
        // Every table has some failing series, so a plain success would mean that errors were
        // lost.
        ASSERT_EQ(status, ExitSomeFailed);
        outputs[k] = ReadFile(*options.output);
        yearOutputs[k] = ReadFile(*options.years);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(yearOutputs[0], yearOutputs[1]);

    // Decimal commas in the output leave ';' as its delimiter.
    const char separator = config.outputComma ? ';' : ',';
    const auto rows = ReadCsv(outputs[0], separator);
    const auto yearRows = ReadCsv(yearOutputs[0], separator);
    // One row more for the header. The loop indexes rows by series, so a wrong count has to stop
    // the test here.
    ASSERT_EQ(rows.size(), written.expected.size() + 1);
    const std::size_t keyWidth = written.expected.front().key.size();
    // Runs on across series, starting after the header. The check after the loop that it reached
    // the end catches surplus year rows.
    std::size_t yearRow = 1;
    int failing = 0;
    for (std::size_t s = 0; s < written.expected.size(); ++s) {
        const Expected& expected = written.expected[s];
        std::vector<std::string> want = expected.key;
        want.insert(want.end(), expected.row.begin(), expected.row.end());
        ASSERT_EQ(rows[s + 1], want) << "series " << s;
        failing += expected.row[8].empty() ? 0 : 1;
        for (const std::vector<std::string>& year : expected.years) {
            std::vector<std::string> wantYear = expected.key;
            wantYear.insert(wantYear.end(), year.begin(), year.end());
            ASSERT_LT(yearRow, yearRows.size());
            ASSERT_EQ(yearRows[yearRow], wantYear) << "series " << s;
            ++yearRow;
        }
        ASSERT_EQ(rows[s + 1].size(), keyWidth + 9 + StatisticsColumns);
    }
    EXPECT_EQ(yearRow, yearRows.size());
    // The mix holds good series and failing ones of every kind.
    EXPECT_GT(failing, config.series / 10);
    // For 1500 series the count must lie between 151 and 749, so a change to the generator cannot
    // quietly leave the comparison nearly all good or nearly all failing.
    EXPECT_LT(failing, config.series / 2);
}

// The cases cross the shapes with encodings and with equal and different marks for input and
// output. Each name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BatchDifferentialTest,
    ::testing::Values(
        Config{"long_utf8_point", Shape::LongGrouped, Encoding::Utf8, '.', false, 1500},
        Config{"long_shuffled_bom_comma", Shape::LongShuffled, Encoding::Utf8Bom, ',', true, 1500},
        Config{"long_shuffled_cp1251_point_to_comma", Shape::LongShuffled, Encoding::Cp1251, '.',
               true, 1500},
        Config{"long_cp1251_comma_to_point", Shape::LongGrouped, Encoding::Cp1251, ',', false,
               1500},
        Config{"wide_utf8_point", Shape::Wide, Encoding::Utf8, '.', false, 400},
        Config{"wide_cp1251_comma", Shape::Wide, Encoding::Cp1251, ',', true, 400},
        Config{"rate_utf8_point", Shape::Rate, Encoding::Utf8, '.', false, 1000},
        Config{"rate_cp1251_comma", Shape::Rate, Encoding::Cp1251, ',', true, 1000}),
    [](const ::testing::TestParamInfo<Config>& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian::batch
