#include "results/ResultsTable.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>
#include <cstdint>

#include "errors/ErrorBoxText.h"
#include "errors/Exceptions.h"
#include "analysis/NumberText.h"
#include "analysis/StatisticsText.h"

namespace trevian::results {

namespace {

// A figure of the run with the current separator, and the value its text shows; a text that is
// not a number ("NAN") stays a text.
ResultCell NumberCell(const RunFigure& figure, std::string_view separator) {
    return {figure.Text(separator), figure.ShownValue()};
}

ResultCell TextCell(std::string text) {
    return {std::move(text), std::nullopt};
}

} // namespace

std::vector<YearRow> BuildYearRows(const RunRecord& run, std::string_view separator) {
    // Every year of the trend was shown; entered values that were never shown (the run failed
    // before its results) are shown as the column would have shown them.
    const std::size_t shown = run.trend.size();
    const std::size_t count = std::max(shown, run.values.size());
    std::vector<YearRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        YearRow& row = rows[i];
        if (run.firstYear) {
            const std::int64_t year = std::int64_t{*run.firstYear} + static_cast<std::int64_t>(i);
            row[0] = {std::to_string(year), static_cast<double>(year)};
        }
        if (i < run.values.size()) {
            row[1] = NumberCell({run.values[i]}, separator);
        }
        if (i < shown) {
            row[2] = NumberCell({run.trend[i]}, separator);
            row[3] = NumberCell({run.deviation[i]}, separator);
        }
    }
    return rows;
}

namespace {

// A figure as the statistics window shows it, and the value its text shows; a figure without a
// value is its reason, a text.
ResultCell FigureCell(const Figure& figure, std::string_view separator, bool probability = false) {
    const auto textWith = [&](std::string_view with) {
        return probability ? ProbabilityText(figure, with) : FigureText(figure, with);
    };
    ResultCell cell{textWith(separator), std::nullopt};
    if (figure.value) {
        // The text with a point, read back without the C library's locale.
        const std::string text = textWith(".");
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc{} && end == text.data() + text.size()) {
            cell.number = value;
        }
    }
    return cell;
}

// The statistics of the trend, line for line as the statistics window names them; an interval is
// its two ends, or the reason there are none.
void AppendStatisticsItems(const RunRecord& run, std::string_view separator,
                           std::vector<ResultItem>& items) {
    if (!run.statistics) {
        return;
    }
    for (const StatisticsLine& line : StatisticsLines(*run.statistics)) {
        ResultItem item{std::string(line.label), {}};
        if (line.figure == nullptr) {
            item.cells.push_back(TextCell(std::string(line.text)));
        } else if (line.upper == nullptr || !line.figure->value) {
            item.cells.push_back(FigureCell(*line.figure, separator, line.probability));
        } else if (!line.upper->value) {
            item.cells.push_back(FigureCell(*line.upper, separator));
        } else {
            item.cells = {FigureCell(*line.figure, separator), FigureCell(*line.upper, separator)};
        }
        items.push_back(std::move(item));
    }
    items.push_back({std::string(StatisticsSentenceLabel),
                     {TextCell(StatisticsSentence(*run.statistics, separator))}});
}

// The forecast of each year after the period from the line of y, then from the line of ln y.
void AppendForecastItems(const RunRecord& run, std::string_view separator,
                         std::vector<ResultItem>& items) {
    if (!run.statistics || !run.lastYear) {
        return;
    }
    const std::pair<std::string_view, const Forecast*> forecasts[] = {
        {ForecastYearLabel, &run.statistics->linear.forecast},
        {LogForecastYearLabel, &run.statistics->logLinear.forecast}};
    for (const auto& [label, forecast] : forecasts) {
        for (int k = 0; k < ForecastYears; ++k) {
            const ForecastFigures& point = (*forecast)[static_cast<std::size_t>(k)];
            ResultItem item{std::string(label) + std::to_string(*run.lastYear + 1 + k),
                            {FigureCell(point.value, separator)}};
            if (point.value.value) {
                if (point.lower.value && point.upper.value) {
                    item.cells.push_back(FigureCell(point.lower, separator));
                    item.cells.push_back(FigureCell(point.upper, separator));
                } else {
                    item.cells.push_back(
                        FigureCell(point.lower.value ? point.upper : point.lower, separator));
                }
            }
            items.push_back(std::move(item));
        }
    }
}

// The figures of a run besides its years, in the order of the columns.
std::vector<ResultItem> Items(const RunRecord& run, std::string_view separator) {
    std::vector<ResultItem> items;
    const std::pair<const char*, const std::optional<RunFigure>*> figures[] = {
        {"a", &run.a},
        {"b", &run.b},
        {"Темп роста", &run.growthRate},
        {"Темп прироста", &run.growthIncrement}};
    for (const auto& [label, figure] : figures) {
        if (*figure) {
            items.push_back({label, {NumberCell(**figure, separator)}});
        }
    }
    ResultItem conclusions{"Выводы", {}};
    for (const std::optional<std::string>* line : {&run.direction, &run.intensity}) {
        if (*line) {
            conclusions.cells.push_back(TextCell(**line));
        }
    }
    if (!conclusions.cells.empty()) {
        items.push_back(std::move(conclusions));
    }
    for (std::size_t k = 0; k < run.errors.size(); ++k) {
        const bool ending = run.failed && k + 1 == run.errors.size();
        // The math reports are shown as they are, the error that ended the run as its box has it.
        items.push_back(
            {"Ошибка", {TextCell(ending ? ErrorBoxText(run.errors[k]) : run.errors[k])}});
    }
    return items;
}

} // namespace

std::string PeriodText(const RunRecord& run) {
    if (run.firstYear && run.lastYear) {
        return std::to_string(*run.firstYear) + "–" + std::to_string(*run.lastYear);
    }
    if (run.firstYear) {
        return "с " + std::to_string(*run.firstYear) + " г.";
    }
    return "период не задан";
}

std::string RunTitle(const RunRecord& run, int number) {
    return "Анализ " + std::to_string(number) + ": " + (run.name.empty() ? "" : run.name + ", ") +
           PeriodText(run);
}

RunTable BuildRunTable(const RunRecord& run, int number, std::string_view separator) {
    RunTable table;
    table.number = number;
    table.title = RunTitle(run, number);
    table.name = run.name;
    table.years = BuildYearRows(run, separator);
    table.entered = run.enteredValues;
    table.items = Items(run, separator);
    table.statisticsFrom = table.items.size();
    AppendStatisticsItems(run, separator, table.items);
    table.forecastFrom = table.items.size();
    AppendForecastItems(run, separator, table.items);
    table.failed = run.failed;
    return table;
}

std::vector<TableRow> FlatRows(const ResultsTable& table) {
    std::vector<TableRow> rows;
    for (const RunTable& run : table.runs) {
        if (!rows.empty()) {
            rows.push_back({RowKind::Gap, {}});
        }
        rows.push_back({RowKind::Title, {TextCell(run.title)}});
        TableRow header{RowKind::Header, {}};
        for (const std::string_view title : YearColumnTitles) {
            header.cells.push_back(TextCell(std::string(title)));
        }
        rows.push_back(std::move(header));
        for (const YearRow& year : run.years) {
            rows.push_back({RowKind::Year, {year.begin(), year.end()}});
        }
        for (const ResultItem& item : run.items) {
            TableRow row{RowKind::Item, {TextCell(item.label)}};
            row.cells.insert(row.cells.end(), item.cells.begin(), item.cells.end());
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace trevian::results
