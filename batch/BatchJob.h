#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "batch/OutputTables.h"

namespace trevian::batch {

struct BatchOptions {
    // A file, or "-" for standard input.
    std::string input = "-";
    // No output file: standard output.
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> years;
    Format format = Format::Csv;
    bool decimalComma = false;
    // Inhabitants a rate is given per; none reads a value column.
    std::optional<std::int64_t> ratePer;
    // The value column's header, for a table whose headers do not tell.
    std::optional<std::string> valueColumn;
    // The statistics of the trend in columns after the error.
    bool statistics = true;
    unsigned jobs = 1;
    bool progress = false;
    // Where messages go; the program's standard error.
    std::FILE* messages = stderr;
};

// Exit statuses.
inline constexpr int ExitAllGood = 0;
inline constexpr int ExitSomeFailed = 1;
inline constexpr int ExitUnusable = 2;

// Reads every series of the input, runs each, writes the tables and returns the exit status.
// Unusable input or output is reported on the message stream with status 2, and no output file
// is touched.
int RunBatch(const BatchOptions& options);

// The unit suffix of the figures' column names: "_per_100000" with a rate, else empty.
std::string UnitSuffix(const std::optional<std::int64_t>& ratePer);

} // namespace trevian::batch
