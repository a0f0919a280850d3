#include "SeriesStore.h"

#include <algorithm>
#include <cmath>

#include "TrendComputation.h"

namespace trevian::batch {

namespace {

constexpr std::size_t KeyBlockBytes = 1 << 20;

} // namespace

std::string_view SeriesStore::Intern(std::string_view key) {
    if (keyBlocks_.empty() ||
        keyBlocks_.back().capacity() - keyBlocks_.back().size() < key.size()) {
        keyBlocks_.emplace_back();
        keyBlocks_.back().reserve(std::max(KeyBlockBytes, key.size()));
    }
    std::string& block = keyBlocks_.back();
    const std::size_t start = block.size();
    // Within the reserved capacity, so earlier views into the block stay valid.
    block.append(key);
    return std::string_view(block).substr(start, key.size());
}

void SeriesStore::AddKnown(std::string_view key) {
    const std::string_view stored = Intern(key);
    series_.emplace_back().key = stored;
    index_.emplace(stored, series_.size() - 1);
}

SeriesData& SeriesStore::Find(std::string_view key) {
    if (const auto found = index_.find(key); found != index_.end()) {
        return series_[found->second];
    }
    AddKnown(key);
    return series_.back();
}

void SeriesStore::Add(SeriesData& series, const RowItem& row, std::vector<CellProblem>& problems) {
    if (series.rowFault) {
        return;
    }
    CellProblem* problem =
        row.problem >= 0 ? &problems[static_cast<std::size_t>(row.problem)] : nullptr;
    if (problem != nullptr && problem->kind == CellProblem::Kind::Row) {
        series.rowFault = true;
        series.entries = {};
        series.problems = std::make_unique<std::vector<CellProblem>>();
        series.problems->push_back(std::move(*problem));
        return;
    }
    if (!series.anyYear) {
        series.minYear = series.maxYear = row.year;
        series.anyYear = true;
    } else {
        series.minYear = std::min(series.minYear, row.year);
        series.maxYear = std::max(series.maxYear, row.year);
    }
    if (series.spanTooLong || series.repeatedYear) {
        return;
    }
    if (std::int64_t{series.maxYear} - series.minYear + 1 > MaxPeriodYears) {
        series.spanTooLong = true;
        series.entries = {};
        series.problems.reset();
        return;
    }
    if (problem != nullptr) {
        if (!series.problems) {
            series.problems = std::make_unique<std::vector<CellProblem>>();
        }
        problem->year = row.year;
        series.problems->push_back(std::move(*problem));
    }
    series.entries.push_back({row.year, problem != nullptr ? std::nanf("") : row.value});
    // Thirty-one entries within thirty years: one year is there twice.
    if (series.entries.size() > static_cast<std::size_t>(MaxPeriodYears)) {
        std::sort(series.entries.begin(), series.entries.end(),
                  [](const SeriesEntry& a, const SeriesEntry& b) { return a.year < b.year; });
        const auto twice = std::adjacent_find(
            series.entries.begin(), series.entries.end(),
            [](const SeriesEntry& a, const SeriesEntry& b) { return a.year == b.year; });
        series.repeatedYear = twice->year;
        series.entries = {};
        series.problems.reset();
    }
}

void SeriesStore::Merge(ParsedChunk& chunk) {
    for (Piece& piece : chunk.pieces) {
        SeriesData& series = piece.knownSeries >= 0
                                 ? series_[static_cast<std::size_t>(piece.knownSeries)]
                                 : Find(piece.key);
        if (series.entries.empty() && !series.spanTooLong && !series.rowFault) {
            series.entries.reserve(std::min<std::size_t>(piece.rows.size(), MaxPeriodYears));
        }
        for (const RowItem& row : piece.rows) {
            Add(series, row, chunk.problems);
        }
    }
}

} // namespace trevian::batch
