#include "batch/OutputTables.h"
#include "batch/ThreadScratch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "exchange/AtomicFile.h"
#include "exchange/CsvWriter.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/SystemFiles.h"
#include "exchange/JsonLinesWriter.h"
#include "analysis/DecimalDigits.h"
#include "analysis/NumberText.h"
#include "exchange/XlsxWriter.h"
#include "analysis/StatisticsText.h"

namespace trevian::batch {

namespace {

void AppendLength(std::string& out, std::size_t length) {
    while (length >= 0x80) {
        out += static_cast<char>(0x80 | (length & 0x7F));
        length >>= 7;
    }
    out += static_cast<char>(length);
}

std::size_t ReadLength(std::string_view bytes, std::size_t& pos) {
    std::size_t length = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(bytes.at(pos++));
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return length;
        }
        shift += 7;
    }
}

// A figure the window shows as NAN or INF stays that text: a number cell cannot hold it, and
// a blank would say the figure is missing.
std::optional<double> FigureValue(std::string_view text) {
    // The texts have the run's separator, a point or a comma.
    const std::string canonical = WithDecimalPoint(std::string(text), ",");
    double value = 0;
    const char* end = canonical.data() + canonical.size();
    const auto [ptr, error] = std::from_chars(canonical.data(), end, value);
    if (canonical.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The statistics columns of the per-series table, each with the figure it holds: the one list
// that both the header and the rows follow.
struct StatisticsColumn {
    const char* name;
    // The figure is in the series' units, and its column name carries the unit suffix.
    bool inUnits;
    // A p value, shown so that its digits never put it on the other side of 0.05.
    bool probability;
    const Figure& (*figure)(const TrendStatistics&);
};

template <auto Part, auto Member> const Figure& FigureOf(const TrendStatistics& statistics) {
    return statistics.*Part.*Member;
}
constexpr auto Linear = &TrendStatistics::linear;
constexpr auto LogLinear = &TrendStatistics::logLinear;
constexpr auto MannKendall = &TrendStatistics::mannKendall;

constexpr StatisticsColumn StatisticsColumns[] = {
    {"b_se", true, false, FigureOf<Linear, &LinearFitStatistics::bStandardError>},
    {"b_ci_lower", true, false, FigureOf<Linear, &LinearFitStatistics::bLower>},
    {"b_ci_upper", true, false, FigureOf<Linear, &LinearFitStatistics::bUpper>},
    {"b_t", false, false, FigureOf<Linear, &LinearFitStatistics::t>},
    {"b_p", false, true, FigureOf<Linear, &LinearFitStatistics::p>},
    {"r_squared", false, false, FigureOf<Linear, &LinearFitStatistics::rSquared>},
    {"apc", false, false, FigureOf<LogLinear, &LogLinearFitStatistics::apc>},
    {"apc_ci_lower", false, false, FigureOf<LogLinear, &LogLinearFitStatistics::apcLower>},
    {"apc_ci_upper", false, false, FigureOf<LogLinear, &LogLinearFitStatistics::apcUpper>},
    {"apc_p", false, true, FigureOf<LogLinear, &LogLinearFitStatistics::p>},
    {"mk_s", false, false, FigureOf<MannKendall, &MannKendallStatistics::s>},
    {"mk_var_s", false, false, FigureOf<MannKendall, &MannKendallStatistics::variance>},
    {"mk_z", false, false, FigureOf<MannKendall, &MannKendallStatistics::z>},
    {"mk_p", false, true, FigureOf<MannKendall, &MannKendallStatistics::p>},
    {"sen_slope", true, false, FigureOf<MannKendall, &MannKendallStatistics::senSlope>},
};

// The next year's value of the line and its 95 % prediction interval, then the same from the
// line of ln y where the APC exists.
constexpr const char* ForecastColumns[] = {
    "forecast",     "forecast_pi_lower",     "forecast_pi_upper",
    "forecast_log", "forecast_log_pi_lower", "forecast_log_pi_upper"};

// The columns after the statistics: how mk_p was found, and the forecast's year.
constexpr std::size_t StatisticsCellCount =
    std::size(StatisticsColumns) + 2 + std::size(ForecastColumns);

// The texts of a series row that are made for it: its two years and four figures, then the
// statistics' figures and the forecast's year.
constexpr std::size_t SeriesTextCount = 6 + StatisticsCellCount - 1;

void OptionalYearInto(const std::optional<std::int32_t>& year, std::string& text) {
    if (!year) {
        text.clear();
        return;
    }
    char digits[12];
    text.assign(digits, std::to_chars(digits, digits + sizeof digits, *year).ptr);
}

// The cells are the texts as shown, with their decimal mark already.
exchange::CsvOptions TextOptions(const TableShape& shape) {
    if (shape.format == Format::Tsv) {
        return exchange::CsvOptions::Tsv();
    }
    return shape.csv;
}

} // namespace

std::vector<Column> SeriesColumns(const std::vector<std::string>& keyNames,
                                  const std::string& unitSuffix, bool statistics) {
    std::vector<Column> columns;
    for (const std::string& name : keyNames) {
        columns.push_back({name, ColumnKind::Text});
    }
    columns.push_back({"first_year", ColumnKind::Year});
    columns.push_back({"last_year", ColumnKind::Year});
    columns.push_back({"a" + unitSuffix, ColumnKind::Figure});
    columns.push_back({"b" + unitSuffix, ColumnKind::Figure});
    columns.push_back({"growth_rate", ColumnKind::Figure});
    columns.push_back({"growth_increment", ColumnKind::Figure});
    columns.push_back({"direction", ColumnKind::Text});
    columns.push_back({"intensity", ColumnKind::Text});
    columns.push_back({"error", ColumnKind::Text});
    if (!statistics) {
        return columns;
    }
    for (const StatisticsColumn& column : StatisticsColumns) {
        columns.push_back(
            {column.inUnits ? column.name + unitSuffix : column.name, ColumnKind::Figure});
    }
    // How mk_p was found: "exact" from the distribution of S, "normal" from Z.
    columns.push_back({"mk_p_method", ColumnKind::Text});
    columns.push_back({"forecast_year", ColumnKind::Year});
    for (const char* name : ForecastColumns) {
        columns.push_back({name + unitSuffix, ColumnKind::Figure});
    }
    return columns;
}

std::vector<Column> YearColumns(const std::vector<std::string>& keyNames,
                                const std::string& unitSuffix) {
    std::vector<Column> columns;
    for (const std::string& name : keyNames) {
        columns.push_back({name, ColumnKind::Text});
    }
    columns.push_back({"year", ColumnKind::Year});
    columns.push_back({unitSuffix.empty() ? "value" : "rate" + unitSuffix, ColumnKind::Figure});
    columns.push_back({"trend" + unitSuffix, ColumnKind::Figure});
    columns.push_back({"deviation" + unitSuffix, ColumnKind::Figure});
    return columns;
}

RowEncoder::RowEncoder(TableShape shape) : shape_(std::move(shape)) {
    if (shape_.format == Format::Jsonl) {
        for (const Column& column : shape_.columns) {
            std::string& member = members_.emplace_back();
            exchange::JsonLinesWriter::AppendString(member, column.name);
            member += ':';
        }
    }
}

void RowEncoder::Append(std::string& out, std::span<const std::string_view> cells) const {
    // Every format names or counts its cells by the header's columns.
    if (cells.size() != shape_.columns.size()) {
        throw std::logic_error("a row of " + std::to_string(cells.size()) +
                               " cells for a table of " + std::to_string(shape_.columns.size()) +
                               " columns");
    }
    switch (shape_.format) {
    case Format::Csv:
    case Format::Tsv:
        exchange::CsvWriter::AppendTextRow(out, cells, TextOptions(shape_));
        out += '\n';
        return;
    case Format::Jsonl:
        out += '{';
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            out += members_[i];
            if (cells[i].empty()) {
                out += "null";
            } else if (shape_.columns[i].kind == ColumnKind::Year) {
                out.append(cells[i]);
            } else {
                exchange::JsonLinesWriter::AppendString(out, cells[i]);
            }
        }
        out += "}\n";
        return;
    case Format::Xlsx:
        for (const std::string_view cell : cells) {
            AppendLength(out, cell.size());
            out.append(cell);
        }
        return;
    }
}

void AppendSeriesRow(const RowEncoder& encoder, std::string& out,
                     std::span<const std::string_view> key, const SeriesOutcome& outcome,
                     bool statisticsColumns, const std::string& separator) {
    const RunRecord& record = outcome.record;
    const std::optional<TrendStatistics>& statistics = record.statistics;
    // Made here, each once, by the window's rules, into this thread's room for them; the cells
    // point into them.
    auto& texts = ThreadScratch<std::array<std::string, SeriesTextCount>>([] {});
    auto& cells = ThreadScratch<std::vector<std::string_view>>([] {});
    cells.assign(key.begin(), key.end());
    std::size_t next = 0;
    const auto cell = [&](std::string& text) { cells.push_back(text); };
    const auto year = [&](const std::optional<std::int32_t>& value) {
        std::string& text = texts[next++];
        OptionalYearInto(value, text);
        cell(text);
    };
    year(record.firstYear ? record.firstYear : outcome.firstYear);
    year(record.lastYear ? record.lastYear : outcome.lastYear);
    for (const std::optional<RunFigure>* figure :
         {&record.a, &record.b, &record.growthRate, &record.growthIncrement}) {
        std::string& text = texts[next++];
        if (*figure) {
            (*figure)->TextInto(separator, text);
        } else {
            text.clear();
        }
        cell(text);
    }
    cells.push_back(record.direction ? std::string_view(*record.direction) : std::string_view());
    cells.push_back(record.intensity ? std::string_view(*record.intensity) : std::string_view());
    cells.push_back(outcome.error);
    if (statisticsColumns && statistics) {
        // Fifteen significant digits, as the window shows its figures.
        const auto figureCell = [&](const Figure& figure, bool probability) {
            std::string& text = texts[next++];
            if (probability) {
                ProbabilityTextInto(figure, separator, 15, text);
            } else {
                FigureTextInto(figure, separator, 15, text);
            }
            cell(text);
        };
        for (const StatisticsColumn& column : StatisticsColumns) {
            figureCell(column.figure(*statistics), column.probability);
        }
        const MannKendallStatistics& mannKendall = statistics->mannKendall;
        cells.push_back(!mannKendall.p.value ? "" : mannKendall.exact ? "exact" : "normal");
        year(record.lastYear ? std::optional<std::int32_t>(*record.lastYear + 1) : std::nullopt);
        for (const ForecastFigures* forecast :
             {&statistics->linear.forecast.front(), &statistics->logLinear.forecast.front()}) {
            for (const Figure* figure : {&forecast->value, &forecast->lower, &forecast->upper}) {
                figureCell(*figure, false);
            }
        }
    } else if (statisticsColumns) {
        cells.resize(cells.size() + StatisticsCellCount);
    }
    encoder.Append(out, cells);
}

void AppendYearRows(const RowEncoder& encoder, std::string& out,
                    std::span<const std::string_view> key, const SeriesOutcome& outcome,
                    const std::string& separator) {
    const RunRecord& record = outcome.record;
    // The years the run showed: those of its trend.
    const std::size_t shown = record.firstYear ? record.trend.size() : 0;
    auto& texts = ThreadScratch<std::array<std::string, 4>>([] {});
    const auto makeTexts = [&](std::size_t i) {
        OptionalYearInto(*record.firstYear + static_cast<std::int32_t>(i), texts[0]);
        FormatFloatInto(record.values[i], separator, texts[1]);
        FormatFloatInto(record.trend[i], separator, texts[2]);
        FormatFloatInto(record.deviation[i], separator, texts[3]);
    };
    const Format format = encoder.Shape().format;
    if (format == Format::Csv || format == Format::Tsv) {
        // The key is encoded once for all its years; the figures and years never need quotes
        // or escapes, since none holds a quote, a line break, a backslash or the separator.
        const exchange::CsvOptions options = TextOptions(encoder.Shape());
        const char fieldSeparator = options.separator;
        // The key heads this thread's room for a line, and each row's year and figures are
        // written after it: the line is appended at once.
        auto& line = ThreadScratch<std::string>([] {});
        line.clear();
        if (!key.empty()) {
            exchange::CsvWriter::AppendTextRow(line, key, options);
            line += fieldSeparator;
        }
        const std::size_t keyEnd = line.size();
        line.resize(keyEnd + 16 + 3 * (RealTextRoom + separator.size() + 1));
        for (std::size_t i = 0; i < shown; ++i) {
            char* const start = line.data();
            const std::int32_t year = *record.firstYear + static_cast<std::int32_t>(i);
            char* at = start + keyEnd;
            if (year >= 1000 && year <= 9999) {
                // The years of the tables, four digits, without the general conversion.
                const auto whole = static_cast<std::size_t>(year);
                std::memcpy(at, &DigitPairs[2 * (whole / 100)], 2);
                std::memcpy(at + 2, &DigitPairs[2 * (whole % 100)], 2);
                at += 4;
            } else {
                at = std::to_chars(at, at + 12, year).ptr;
            }
            for (const std::vector<float>* figures :
                 {&record.values, &record.trend, &record.deviation}) {
                *at++ = fieldSeparator;
                at += WriteFloat((*figures)[i], separator, at);
            }
            *at++ = '\n';
            out.append(start, static_cast<std::size_t>(at - start));
        }
        return;
    }
    auto& cells = ThreadScratch<std::vector<std::string_view>>([] {});
    cells.assign(key.begin(), key.end());
    const std::size_t fixed = cells.size();
    for (std::size_t i = 0; i < shown; ++i) {
        makeTexts(i);
        cells.resize(fixed);
        cells.insert(cells.end(), texts.begin(), texts.end());
        encoder.Append(out, cells);
    }
}

namespace {

struct FileIdentity {
    bool exists = false;
    bool regular = false;
    bool device = false;
    std::uint64_t device_id = 0;
    std::uint64_t inode = 0;
    // For a file not there yet: its path with the links and dots of its folders resolved.
    std::filesystem::path path;
};

FileIdentity Identify(const std::string& name, int standardStream) {
    FileIdentity identity;
    namespace files = exchange::files;
    files::Status info;
    const bool found = name == "-" ? files::StatusOfOpen(standardStream, info)
                                   : files::StatusOf(files::PathFromUtf8(name), info);
    if (found) {
        identity.exists = true;
        identity.regular = info.kind == files::Kind::Regular;
        identity.device = info.kind == files::Kind::Device;
        identity.device_id = info.device;
        identity.inode = info.node;
    }
    if (name != "-") {
        std::error_code error;
        const std::filesystem::path absolute =
            std::filesystem::absolute(files::PathFromUtf8(name), error);
        identity.path = std::filesystem::weakly_canonical(absolute, error);
        if (error) {
            identity.path = absolute.lexically_normal();
        }
    }
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) {
        return a.device_id == b.device_id && a.inode == b.inode;
    }
    return !a.exists && !b.exists && !a.path.empty() && a.path == b.path;
}

} // namespace

void RefuseOverlappingOutputs(const std::string& input,
                              const std::optional<std::filesystem::path>& output,
                              const std::optional<std::filesystem::path>& years) {
    const FileIdentity source = Identify(input, exchange::files::kStandardInput);
    const auto check = [&](const std::optional<std::filesystem::path>& target,
                           const char* option) -> std::optional<FileIdentity> {
        const std::string name = target ? exchange::files::Utf8Name(*target) : std::string("-");
        FileIdentity identity = Identify(name, exchange::files::kStandardOutput);
        // Only a regular file can be read and written over; a terminal that is both standard
        // input and output is not one.
        if (source.regular && identity.regular && SameFile(source, identity)) {
            throw Exception(std::string(option) + " «" + name +
                            "» — это входной файл; результаты записали бы поверх данных");
        }
        if (!target) {
            return std::nullopt;
        }
        return identity;
    };
    const std::optional<FileIdentity> series = check(output, "-o");
    const std::optional<FileIdentity> perYear =
        years ? check(years, "--years") : std::optional<FileIdentity>();
    if (!perYear) {
        return;
    }
    const bool bothStandardOutput = (!output || *output == "-") && *years == "-";
    // Two tables written into one device (/dev/null) harm neither.
    const bool sameFile = series && !series->device && SameFile(*series, *perYear);
    if (bothStandardOutput || sameFile) {
        throw Exception("--years «" + years->string() +
                        "» — тот же файл, что и таблица рядов; укажите для них разные файлы");
    }
}

TableWriter::TableWriter(const TableShape& shape,
                         const std::optional<std::filesystem::path>& target)
    : shape_(shape) {
    // No target is standard output, a stream like "-".
    const std::filesystem::path path = target.value_or("-");
    if (shape_.format == Format::Xlsx) {
        sheet_ = std::make_unique<exchange::XlsxWriter>(path, shape_.sheetName);
        std::vector<exchange::Cell> header;
        for (const Column& column : shape_.columns) {
            header.emplace_back(std::string_view(column.name));
        }
        sheet_->WriteHeader(header);
        return;
    }
    file_ = std::make_unique<exchange::AtomicFile>(path);
    // Standard output feeds the next program of a pipe, which would take the mark for data.
    if (target && *target != "-" && shape_.format == Format::Csv && shape_.csv.bom) {
        file_->Write(exchange::kUtf8ByteOrderMark);
    }
    if (shape_.format != Format::Jsonl) {
        std::vector<std::string_view> names;
        for (const Column& column : shape_.columns) {
            names.emplace_back(column.name);
        }
        std::string header;
        RowEncoder(shape_).Append(header, names);
        file_->Write(header);
    }
}

TableWriter::~TableWriter() = default;

void TableWriter::Write(std::string_view encoded) {
    if (!sheet_) {
        file_->Write(encoded);
        return;
    }
    const std::size_t width = shape_.columns.size();
    std::vector<exchange::Cell> row(width);
    std::size_t pos = 0;
    while (pos < encoded.size()) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t length = ReadLength(encoded, pos);
            const std::string_view text = encoded.substr(pos, length);
            pos += length;
            const std::optional<double> number =
                shape_.columns[i].kind == ColumnKind::Text ? std::nullopt : FigureValue(text);
            row[i] = number ? exchange::Cell(*number) : exchange::Cell(text);
        }
        sheet_->WriteRow(row);
    }
}

bool TableWriter::CanPlaceRows() const {
    return !sheet_ && file_->CanPlaceWrites();
}

std::uint64_t TableWriter::Reserve(std::size_t size) {
    return file_->Reserve(size);
}

void TableWriter::WriteAt(std::uint64_t place, std::string_view encoded) {
    file_->WriteAt(place, encoded);
}

void TableWriter::Finish() {
    if (sheet_) {
        sheet_->Finish();
    } else {
        file_->Finish();
    }
}

void TableWriter::Publish() {
    if (sheet_) {
        sheet_->Publish();
    } else {
        file_->Publish();
    }
}

} // namespace trevian::batch
