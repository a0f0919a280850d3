/*
 * Turns the statistics of runs into table rows, with headers and a copy form in which each
 * interval takes two cells. Headers, rows and the interval flags all walk StatisticsLines and keep
 * the lines marked inSummary, which is what holds the columns in step. The order is the period,
 * the summary lines, the linear forecast, the log-linear forecast and the closing sentence. The
 * model builds its rows from these functions and adds to them as the history grows.
 */
#include "ui/StatisticsTable.h"

#include <charconv>
#include <cmath>
#include <string>

#include "analysis/NumberText.h"
#include "analysis/StatisticsText.h"

namespace trevian {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString FigureCell(const Figure& figure, std::string_view separator) {
    return Text(FigureText(figure, separator));
}

// Both ends, or the reason why there are none.
QString IntervalCell(const Figure& lower, const Figure& upper, std::string_view separator) {
    // When both ends are missing, only the lower one's text is shown.
    if (!lower.value) {
        return FigureCell(lower, separator);
    }
    if (!upper.value) {
        return FigureCell(upper, separator);
    }
    // StatisticsCopyRow splits the cell at this same character, so the two must change together.
    return FigureCell(lower, separator) + u'…' + FigureCell(upper, separator);
}

// The period, after the series' name when it has one, as the run's title has them.
QString PeriodCell(const RunRecord& run) {
    // Both years must be present; StatisticsRow checks that before it calls this.
    const QString period = QString::number(*run.firstYear) + u'–' + QString::number(*run.lastYear);
    return run.name.empty() ? period : Text(run.name) + QStringLiteral(", ") + period;
}

// The columns that show an interval.
const std::vector<bool>& IntervalColumns() {
    static const std::vector<bool> columns = [] {
        // Empty statistics are enough, as only the layout of the lines is read. This relies on
        // StatisticsLines giving the same lines in the same order whatever the figures are.
        const TrendStatistics none;
        std::vector<bool> intervals{false};
        for (const StatisticsLine& line : StatisticsLines(none)) {
            if (line.inSummary) {
                intervals.push_back(line.upper != nullptr);
            }
        }
        intervals.push_back(false);
        return intervals;
    }();
    return columns;
}

bool IsInterval(qsizetype column) {
    const std::vector<bool>& columns = IntervalColumns();
    // The flags stop short of the last columns, so an index past their end counts as no interval.
    return static_cast<std::size_t>(column) < columns.size() &&
           columns[static_cast<std::size_t>(column)];
}

// A figure's text read back to the value it shows; none for a text ("— (…)", a period).
std::optional<double> ShownValue(const QString& text, std::string_view separator) {
    // from_chars accepts only a point, whatever the locale, so the separator is converted first.
    const std::string canonical = trevian::WithDecimalPoint(text.toStdString(), separator);
    double value = 0;
    const char* end = canonical.data() + canonical.size();
    const auto [ptr, error] = std::from_chars(canonical.data(), end, value);
    // The whole text must be a number: in "1990–2000" reading stops at the dash, so the period is
    // not taken for 1990. from_chars also accepts "inf" and "nan", hence the test for a finite
    // value.
    if (canonical.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

ClipboardCell CopyCell(const QString& text, std::string_view separator) {
    return {text, ShownValue(text, separator)};
}

} // namespace

const QStringList& StatisticsCopyHeaders() {
    static const QStringList headers = [] {
        QStringList titles;
        const QStringList& shown = StatisticsHeaders();
        for (qsizetype k = 0; k < shown.size(); ++k) {
            // The same test splits the cells in StatisticsCopyRow, so titles and cells stay equal
            // in number.
            if (IsInterval(k)) {
                titles << shown[k] + ", нижняя граница" << shown[k] + ", верхняя граница";
            } else {
                titles << shown[k];
            }
        }
        return titles;
    }();
    return headers;
}

std::vector<ClipboardCell> StatisticsCopyRow(const QStringList& shownRow,
                                             std::string_view decimalSeparator) {
    std::vector<ClipboardCell> cells;
    for (qsizetype k = 0; k < shownRow.size(); ++k) {
        const QString& text = shownRow[k];
        if (!IsInterval(k)) {
            cells.push_back(CopyCell(text, decimalSeparator));
            continue;
        }
        const qsizetype between = text.indexOf(u'…');
        // Without the mark the cell holds a reason instead of an interval. It goes into both
        // cells, so that the later ones stay under their titles.
        if (between < 0) {
            cells.push_back(CopyCell(text, decimalSeparator));
            cells.push_back(CopyCell(text, decimalSeparator));
        } else {
            // With "," as the separator, "0,12…0,34" becomes the cells "0,12" and "0,34" with the
            // values 0.12 and 0.34.
            cells.push_back(CopyCell(text.left(between), decimalSeparator));
            cells.push_back(CopyCell(text.mid(between + 1), decimalSeparator));
        }
    }
    return cells;
}

const QStringList& StatisticsHeaders() {
    static const QStringList headers = [] {
        const TrendStatistics none;
        QStringList titles{"Период"};
        for (const StatisticsLine& line : StatisticsLines(none)) {
            if (line.inSummary) {
                titles << Text(std::string(line.label));
            }
        }
        // These three follow the summary lines in the order in which StatisticsRow appends their
        // cells.
        return titles << Text(std::string(ForecastLabel)) << Text(std::string(LogForecastLabel))
                      << Text(std::string(StatisticsSentenceLabel));
    }();
    return headers;
}

// A run lacking statistics or either year gets no row at all, not an empty one.
std::optional<QStringList> StatisticsRow(const RunRecord& run, std::string_view decimalSeparator) {
    if (!run.statistics || !run.firstYear || !run.lastYear) {
        return std::nullopt;
    }
    QStringList row{PeriodCell(run)};
    for (const StatisticsLine& line : StatisticsLines(*run.statistics)) {
        if (line.inSummary) {
            // The null test comes first because the other branches dereference the figure. A line
            // with an upper figure is shown as an interval even if it is also marked as a
            // probability.
            row << (line.figure == nullptr ? Text(std::string(line.text))
                    : line.upper != nullptr
                        ? IntervalCell(*line.figure, *line.upper, decimalSeparator)
                    : line.probability ? Text(ProbabilityText(*line.figure, decimalSeparator))
                                       : FigureCell(*line.figure, decimalSeparator));
        }
    }
    // Forecasts start in the year after the run's last: a run ending in 2010 is forecast from
    // 2011.
    const int nextYear = *run.lastYear + 1;
    for (const Forecast* forecast :
         {&run.statistics->linear.forecast, &run.statistics->logLinear.forecast}) {
        QStringList years;
        for (const std::string& text : ForecastTexts(*forecast, nextYear, decimalSeparator)) {
            years << Text(text);
        }
        row << years.join(QStringLiteral("; "));
    }
    return row << Text(StatisticsSentence(*run.statistics, decimalSeparator));
}

// Returns whether the rows changed. Only runs beyond runsSeen_ are turned into rows, so those
// already seen must stay as they were; a shorter history or another separator rebuilds everything.
// As some runs have no row, runNumbers_ keeps each row's run: if the second of three runs has no
// statistics, the two rows belong to runs 1 and 3.
bool StatisticsTableModel::Follow(const std::deque<RunRecord>& runs,
                                  DecimalSeparator decimalSeparator) {
    bool changed = false;
    if (runs.size() < runsSeen_ || decimalSeparator != separator_) {
        // Clearing a table that had rows is a change even if no row is added afterwards.
        changed = !rows_.empty();
        beginResetModel();
        rows_.clear();
        runNumbers_.clear();
        runsSeen_ = 0;
        separator_ = decimalSeparator;
        endResetModel();
    }
    // Collected first, because beginInsertRows must know the exact number of rows before they go
    // in.
    std::vector<QStringList> added;
    std::vector<int> numbers;
    for (std::size_t k = runsSeen_; k < runs.size(); ++k) {
        if (std::optional<QStringList> row = StatisticsRow(runs[k], separator_)) {
            added.push_back(*std::move(row));
            numbers.push_back(static_cast<int>(k) + 1);
        }
    }
    // Set before the early return, so that runs without a row are not examined again at the next
    // call.
    runsSeen_ = runs.size();
    if (added.empty()) {
        return changed;
    }
    const int first = static_cast<int>(rows_.size());
    // The last index is inclusive: three rows added to two take the places 2 to 4.
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    runNumbers_.insert(runNumbers_.end(), numbers.begin(), numbers.end());
    endInsertRows();
    return true;
}

int StatisticsTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent, which would be a cell, has no rows beneath it.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatisticsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(StatisticsHeaders().size());
}

QVariant StatisticsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    // The tooltip carries the whole text of a cell too narrow for it.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return rows_[static_cast<std::size_t>(index.row())][index.column()];
    }
    return {};
}

QVariant StatisticsTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount()) {
        return StatisticsHeaders()[section];
    }
    // Other roles and the vertical header keep Qt's defaults, which number the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace trevian
