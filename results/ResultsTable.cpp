#include "ResultsTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "Exceptions.h"
#include "NumberText.h"

namespace trevian::results {

namespace {

// What the analysis puts between the growth rate and the growth increment.
constexpr std::string_view IncrementLabelLine = "темп прироста =";

std::string WithSeparator(std::string text, std::string_view from, std::string_view to) {
    if (from.empty() || from == to) {
        return text;
    }
    if (const std::size_t at = text.find(from); at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A number text the run made with its own separator, shown with the current one, and the value it
// shows; texts that are not numbers ("NAN") stay texts.
ResultCell NumberCell(const std::string& text, const RunRecord& run, std::string_view separator) {
    ResultCell cell{WithSeparator(text, run.decimalSeparator, separator), std::nullopt};
    try {
        const double value = static_cast<double>(ParseReal(text, run.decimalSeparator));
        if (std::isfinite(value)) {
            cell.number = value;
        }
    } catch (const EConvertError&) {
    }
    return cell;
}

ResultCell TextCell(std::string text) {
    return {std::move(text), std::nullopt};
}

// As the error box shows it: with a full stop when the last character sorts after "." by UTF-16
// code unit, which every non-ASCII character does.
std::string ErrorBoxSentence(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message.push_back('.');
    }
    return message;
}

std::vector<const std::string*> LinesOf(const RunRecord& run, ResultTarget target) {
    std::vector<const std::string*> lines;
    for (const AppendedLine& line : run.lines) {
        if (line.target == target) {
            lines.push_back(&line.text);
        }
    }
    return lines;
}

std::vector<YearRow> YearRows(const RunRecord& run, std::string_view separator) {
    const auto years = LinesOf(run, ResultTarget::Years);
    const auto values = LinesOf(run, ResultTarget::Values);
    const auto trend = LinesOf(run, ResultTarget::Trend);
    const auto deviation = LinesOf(run, ResultTarget::Deviation);
    const std::size_t count = std::max(years.size(), run.values.size());
    std::vector<YearRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        YearRow& row = rows[i];
        if (i < years.size()) {
            row[0] = NumberCell(*years[i], run, separator);
        } else if (run.firstYear) {
            const std::int64_t year = std::int64_t{*run.firstYear} + static_cast<std::int64_t>(i);
            row[0] = {std::to_string(year), static_cast<double>(year)};
        }
        // Entered values that were never shown (the run failed before its results) are shown as
        // the column would have shown them.
        if (i < values.size()) {
            row[1] = NumberCell(*values[i], run, separator);
        } else if (i < run.values.size()) {
            row[1] = NumberCell(FormatReal(run.values[i], run.decimalSeparator), run, separator);
        }
        if (i < trend.size()) {
            row[2] = NumberCell(*trend[i], run, separator);
        }
        if (i < deviation.size()) {
            row[3] = NumberCell(*deviation[i], run, separator);
        }
    }
    return rows;
}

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
    for (const std::string* line : LinesOf(run, ResultTarget::Equation)) {
        // "a=8.5": the coefficient's name, then its value.
        const std::size_t equals = line->find('=');
        if (equals == std::string::npos) {
            items.push_back({"уравнение", {TextCell(*line)}});
        } else {
            items.push_back(
                {line->substr(0, equals), {NumberCell(line->substr(equals + 1), run, separator)}});
        }
    }
    std::string growthLabel = "Темп роста";
    for (const std::string* line : LinesOf(run, ResultTarget::Growth)) {
        if (*line == IncrementLabelLine) {
            growthLabel = "Темп прироста";
            continue;
        }
        items.push_back({growthLabel, {NumberCell(*line, run, separator)}});
    }
    ResultItem conclusions{"Выводы", {}};
    for (const std::string* line : LinesOf(run, ResultTarget::Conclusions)) {
        conclusions.cells.push_back(TextCell(*line));
    }
    if (!conclusions.cells.empty()) {
        items.push_back(std::move(conclusions));
    }
    for (std::size_t k = 0; k < run.errors.size(); ++k) {
        const bool ending = run.failed && k + 1 == run.errors.size();
        // The math reports are shown as they are, the error that ended the run as its box has it.
        items.push_back(
            {"Ошибка", {TextCell(ending ? ErrorBoxSentence(run.errors[k]) : run.errors[k])}});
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
    table.years = YearRows(run, separator);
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
