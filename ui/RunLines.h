#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/AnalysisRun.h"

class QPlainTextEdit;

namespace trevian {

class RunHistory;
// Which lines of the seven result columns are each run's own, from what the runs appended: the
// lines of run after run follow the column's designed text. Marks a selected run's lines with a
// background, never a change of their text, and tells of a click on a run's line.
class RunLines : public QObject {
public:
    using Columns = std::array<QPlainTextEdit*, ResultTargetCount>;
    using Clicked = std::function<void(int number)>;

    // `designedLines` is the number of lines each column holds before any run.
    RunLines(Columns columns, std::array<int, ResultTargetCount> designedLines,
             const RunHistory& history, Clicked clicked, QObject* parent);

    // The first and one-past-last line of run `number` (1 for the first) in column `column`.
    std::pair<int, int> LinesOf(int number, int column) const;
    // The run whose line `line` of the column is, if any.
    std::optional<int> RunAt(int column, int line) const;
    // Marks the run's lines in every column; 0 takes the marks away.
    void Mark(int number);
    int Marked() const { return marked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(int number);

    Columns columns_;
    std::array<int, ResultTargetCount> designedLines_;
    const RunHistory& history_;
    Clicked clicked_;
    int marked_ = 0;
};

} // namespace trevian
