/*
 * Ties runs to the text lines of the result columns by counting alone: a column starts with its
 * designed lines, then come the lines the history records for each run in turn. LinesOf works the
 * range out afresh on every call, so nothing here has to be updated when the history grows. RunAt
 * searches those ranges to turn a clicked line into a run, and Apply paints them as extra
 * selections, which leave the document itself unchanged.
 */
#include "ui/RunLines.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include "platform/Dispatch.h"
#include "resultsout/RunHistory.h"

namespace trevian {

namespace {

// The numeric value of a line's target serves as its column index, so columns_ and designedLines_
// must stand in the order of that enumeration.
int CountLines(const RunRecord& run, int column) {
    int count = 0;
    for (const AppendedLine& line : run.lines) {
        count += static_cast<int>(line.target) == column ? 1 : 0;
    }
    return count;
}

// Between the base and the selection colour, so that the text keeps its own colour and stays
// readable in a light palette and a dark one alike.
QColor MarkColour(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    constexpr double kShare = 0.3;
    return QColor::fromRgbF(
        static_cast<float>(base.redF() + (highlight.redF() - base.redF()) * kShare),
        static_cast<float>(base.greenF() + (highlight.greenF() - base.greenF()) * kShare),
        static_cast<float>(base.blueF() + (highlight.blueF() - base.blueF()) * kShare));
}

} // namespace

RunLines::RunLines(Columns columns, std::array<int, ResultTargetCount> designedLines,
                   const RunHistory& history, Clicked clicked, QObject* parent)
    : QObject(parent), columns_(columns), designedLines_(designedLines), history_(history),
      clicked_(std::move(clicked)) {
    // Mouse events reach a scroll area's viewport, not the edit around it, so the filter sits
    // there.
    for (QPlainTextEdit* column : columns_) {
        column->viewport()->installEventFilter(this);
    }
}

std::pair<int, int> RunLines::LinesOf(int number, int column) const {
    int first = designedLines_[static_cast<std::size_t>(column)];
    const auto& runs = history_.Runs();
    // With 2 designed lines and runs of 3 and 4 lines, run 2 starts at 2 + 3 = 5 and gives {5, 9}.
    for (int k = 1; k <= static_cast<int>(runs.size()); ++k) {
        const int count = CountLines(runs[static_cast<std::size_t>(k - 1)], column);
        if (k == number) {
            return {first, first + count};
        }
        first += count;
    }
    // A number outside the history gets an empty range at the column's end, so loops over it do
    // nothing.
    return {first, first};
}

std::optional<int> RunLines::RunAt(int column, int line) const {
    const int count = static_cast<int>(history_.Runs().size());
    for (int number = 1; number <= count; ++number) {
        const auto [first, end] = LinesOf(number, column);
        // The end is exclusive, so a run that added nothing to this column matches no line, nor do
        // the designed lines.
        if (line >= first && line < end) {
            return number;
        }
    }
    return std::nullopt;
}

// The delayed call reads marked_ instead of keeping the number, so after several quick calls the
// last choice wins.
void RunLines::Mark(int number) {
    Apply(number);
    // A run's lines reach the document when control returns to the event loop; the marks follow
    // them there once.
    QTimer::singleShot(0, this, [this] { Apply(marked_); });
}

void RunLines::Apply(int number) {
    marked_ = number;
    for (int k = 0; k < ResultTargetCount; ++k) {
        QPlainTextEdit* column = columns_[static_cast<std::size_t>(k)];
        QList<QTextEdit::ExtraSelection> marks;
        if (number > 0) {
            const auto [first, end] = LinesOf(number, k);
            QTextDocument* document = column->document();
            const QColor colour = MarkColour(column->palette());
            // The history can be ahead of the document, so the block count bounds the loop too.
            for (int line = first; line < end && line < document->blockCount(); ++line) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = QTextCursor(document->findBlockByNumber(line));
                mark.format.setBackground(colour);
                mark.format.setProperty(QTextFormat::FullWidthSelection, true);
                marks << mark;
            }
        }
        // Replaces the former list as a whole; for number 0 it is empty, which clears the marks.
        column->setExtraSelections(marks);
    }
}

bool RunLines::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* release = static_cast<QMouseEvent*>(event);
    if (release->button() != Qt::LeftButton) {
        return false;
    }
    for (int k = 0; k < ResultTargetCount; ++k) {
        QPlainTextEdit* column = columns_[static_cast<std::size_t>(k)];
        if (column->viewport() != watched) {
            continue;
        }
        const int line = column->cursorForPosition(release->position().toPoint()).blockNumber();
        if (const std::optional<int> number = RunAt(k, line)) {
            Dispatch([this, n = *number] { clicked_(n); });
        }
    }
    // The release is never consumed, so the edit still handles it.
    return false;
}

} // namespace trevian
