#include "batch/SeriesRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "exchange/Cell.h"
#include "errors/ErrorBoxText.h"
#include "errors/Exceptions.h"
#include "analysis/NumberText.h"

namespace trevian::batch {

namespace {

// Answers the prompts of one run in order; the results go to the run's record only. A value the
// reader stored is given as it is; a cell the run must refuse is typed, for the run's own error.
class TypedEntries : public AnalysisSurroundings {
public:
    TypedEntries(const SeriesData& series, std::span<const SeriesEntry> entries,
                 const RunSettings& settings)
        : series_(series), entries_(entries), settings_(settings) {}

    std::optional<float> StoredEntry(std::size_t index) override {
        asked_ = index;
        if (index < entries_.size() && !std::isnan(entries_[index].value)) {
            return entries_[index].value;
        }
        return std::nullopt;
    }

    std::string PromptText(const std::string&, const std::string&, const std::string&) override {
        const std::size_t prompt = answered_++;
        if (prompt == 0) {
            return FormatInt(series_.minYear);
        }
        if (prompt == 1) {
            return FormatInt(series_.maxYear);
        }
        // A value prompt follows the question of its stored entry.
        if (!asked_ || *asked_ >= entries_.size()) {
            throw std::logic_error("the run asked for more values than the series has");
        }
        prompted_ = asked_;
        const SeriesEntry& entry = entries_[*asked_];
        if (const CellFault* problem = ProblemOf(entry)) {
            if (!problem->canonical) {
                // Not a number by the data window's rule ("." "1e" "-."), though the prompt's
                // own parser may take it: refused as the prompt refuses a value, by its place.
                throw EConvertError("'" + problem->text + "' is not a valid floating point value");
            }
            return TypedText(*problem);
        }
        return exchange::ShortestText(entry.value, settings_.separator);
    }

    std::string TypedText(const CellFault& problem) const {
        if (!problem.canonical || settings_.separator == ".") {
            return problem.text;
        }
        return WithDecimalSeparator(problem.text, settings_.separator);
    }
    void AppendLine(ResultTarget, const std::string&) override {}
    void AddPoint(SeriesTarget, double, const std::string&) override {}

    // The cell whose entry the run refused: the last one typed when it was not stored.
    const CellFault* RefusedCell(const RunRecord& record) const {
        if (!prompted_ || record.values.size() > *prompted_) {
            return nullptr;
        }
        return ProblemOf(entries_[*prompted_]);
    }

private:
    const CellFault* ProblemOf(const SeriesEntry& entry) const {
        if (!std::isnan(entry.value) || !series_.problems) {
            return nullptr;
        }
        for (const CellFault& problem : *series_.problems) {
            if (problem.year == entry.year) {
                return &problem;
            }
        }
        return nullptr;
    }

    const SeriesData& series_;
    std::span<const SeriesEntry> entries_;
    const RunSettings& settings_;
    std::size_t answered_ = 0;
    // The entry the run last asked for, and the last one typed.
    std::optional<std::size_t> asked_;
    std::optional<std::size_t> prompted_;
};

std::string Location(const RunSettings& settings, const CellFault& problem) {
    return settings.sourceName + ":" + std::to_string(problem.line) + ":" +
           std::to_string(problem.column) + ": ";
}

void Fail(SeriesOutcome& out, std::string message) {
    out.failed = true;
    out.error = ErrorBoxText(message);
}

// What the prompts cannot express; true when the series fails with it.
bool FailsBeforeRun(const SeriesData& series, std::span<const SeriesEntry> entries,
                    const RunSettings& settings, SeriesOutcome& out) {
    if (series.rowFault) {
        const CellFault& problem = series.problems->front();
        Fail(out, Location(settings, problem) + problem.message);
        return true;
    }
    if (!series.anyYear) {
        Fail(out, "Нет ни одного значения");
        return true;
    }
    out.firstYear = series.minYear;
    out.lastYear = series.maxYear;
    if (series.spanTooLong) {
        return false;
    }
    const auto twice =
        std::adjacent_find(entries.begin(), entries.end(),
                           [](const auto& a, const auto& b) { return a.year == b.year; });
    if (series.repeatedYear || twice != entries.end()) {
        const std::int32_t year = series.repeatedYear ? *series.repeatedYear : twice->year;
        Fail(out, "Год " + FormatInt(year) + " указан дважды");
        return true;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t expected = std::int64_t{series.minYear} + static_cast<std::int64_t>(i);
        if (entries[i].year != expected) {
            Fail(out, "Нет значения за " + std::to_string(expected) + " год");
            return true;
        }
    }
    return false;
}

} // namespace

void SeriesOutcome::Clear() {
    // A fresh record, so that nothing of the last run stays, with the vectors' storage moved in.
    std::vector<float> values = std::move(record.values);
    std::vector<float> trend = std::move(record.trend);
    std::vector<float> deviation = std::move(record.deviation);
    std::vector<AppendedLine> lines = std::move(record.lines);
    std::vector<std::string> entered = std::move(record.enteredValues);
    std::string text = std::move(error);
    *this = SeriesOutcome();
    values.clear();
    trend.clear();
    deviation.clear();
    lines.clear();
    entered.clear();
    text.clear();
    record.values = std::move(values);
    record.trend = std::move(trend);
    record.deviation = std::move(deviation);
    record.lines = std::move(lines);
    record.enteredValues = std::move(entered);
    error = std::move(text);
}

void AnalyseSeries(const SeriesData& series, const RunSettings& settings, SeriesOutcome& out) {
    const std::span<const SeriesEntry> entries = series.entries;
    if (FailsBeforeRun(series, entries, settings, out)) {
        return;
    }
    TypedEntries surroundings(series, entries, settings);
    RunContext context;
    context.decimalSeparator = settings.separator;
    context.withStatistics = settings.statistics;
    // The tables take the figures from the record, each text made once, where it is written.
    context.withLines = false;
    // The reports are in the record already; the batch shows them in the error column.
    context.reportMathError = [](const std::string&) {};
    bool threw = true;
    try {
        RunAnalysis(surroundings, context, out.record);
        threw = false;
    } catch (const Exception&) {
        // The record holds the message, last of its errors.
    } catch (const std::exception& error) {
        out.record.errors.emplace_back(error.what());
    }
    const std::vector<std::string>& errors = out.record.errors;
    out.failed = !errors.empty();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i > 0) {
            out.error += " / ";
        }
        if (!threw || i + 1 < errors.size()) {
            // A math report is shown as it is, in a box of its own.
            out.error += errors[i];
            continue;
        }
        if (const CellFault* cell = surroundings.RefusedCell(out.record)) {
            out.error += Location(settings, *cell);
            if (cell->canonical) {
                out.error += "'" + surroundings.TypedText(*cell) + "': ";
            }
        }
        out.error += ErrorBoxText(errors[i]);
    }
}

} // namespace trevian::batch
