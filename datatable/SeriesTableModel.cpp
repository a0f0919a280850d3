/*
 * Holds the table's first year and cell texts and serves them to Qt views, with undo. An edit
 * builds a changed copy of the state and hands it to Push, which puts a Change on the undo stack;
 * the stack runs its redo at once, and that reaches Apply, where the state is replaced and the
 * views are told. Undo takes the same way back through Apply, while Load goes to it directly and
 * leaves no step. Whether a cell is a value is not stored but worked out from its text and the
 * separator when asked.
 */
#include "datatable/SeriesTableModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QUndoStack>

#include <algorithm>

#include "analysis/NumberText.h"
#include "datatable/SeriesCells.h"

namespace trevian {

namespace {

// The cell's own background tinted red, as much as white turns into the form's pink: on a dark
// palette the text stays light and readable on it.
QColor ProblemBackground() {
    const QPalette palette = QApplication::palette();
    const QColor base = palette.color(QPalette::Base).toRgb();
    // Mixes in 35/255 of pure red: a white base becomes (255, 220, 220), a black one (35, 0, 0).
    constexpr double tint = 35.0 / 255.0;
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - tint) + tint),
                            static_cast<float>(base.greenF() * (1 - tint)),
                            static_cast<float>(base.blueF() * (1 - tint)));
}

enum Column { YearColumn, ValueColumn };

// Consecutive changes of the first year, typed digit by digit, are undone as one.
constexpr int FirstYearMergeId = 1;

} // namespace

// One step on the undo stack: the whole table before and after it, which for a few dozen rows is
// simpler and surer than replaying each kind of edit backwards.
class SeriesTableModel::Change : public QUndoCommand {
public:
    Change(SeriesTableModel& model, SeriesState before, SeriesState after, const QString& what,
           int mergeId)
        : QUndoCommand(what), model_(model), before_(std::move(before)), after_(std::move(after)),
          mergeId_(mergeId) {}

    void undo() override { model_.Apply(before_); }
    // QUndoStack::push calls redo itself, so this also makes the edit the first time, not just
    // after an undo.
    void redo() override { model_.Apply(after_); }
    int id() const override { return mergeId_; }
    // The stack offers a command here only when both ids are equal and not -1. The older before_
    // stays and the newer after_ is taken: 1, 19, 199, 1999 typed in a row go back in one undo to
    // the year before the typing.
    bool mergeWith(const QUndoCommand* other) override {
        after_ = static_cast<const Change*>(other)->after_;
        return true;
    }

private:
    // The stack is a child of the model, so its commands do not outlive the object they refer to.
    SeriesTableModel& model_;
    SeriesState before_;
    SeriesState after_;
    int mergeId_;
};

SeriesTableModel::SeriesTableModel(QObject* parent)
    : QAbstractTableModel(parent), undo_(new QUndoStack(this)) {}

void SeriesTableModel::SetDecimalSeparator(DecimalSeparator separator) {
    separator_ = separator;
    // The texts stay as they are, but their problems depend on the separator, so the value column
    // is announced as changed. An empty table has no last row to make an index of.
    if (!state_.values.isEmpty()) {
        emit dataChanged(index(0, ValueColumn), index(rowCount() - 1, ValueColumn));
    }
}

void SeriesTableModel::SetFirstYear(int year) {
    SeriesState after = state_;
    after.firstYear = std::clamp(year, kMinFirstYear, kMaxFirstYear);
    Push(std::move(after), QStringLiteral("первый год"), FirstYearMergeId);
}

void SeriesTableModel::SetValue(int row, const QString& text) {
    if (row < 0 || row >= rowCount() || state_.values[row] == text) {
        return;
    }
    SeriesState after = state_;
    after.values[row] = text;
    Push(std::move(after), QStringLiteral("значение"));
}

void SeriesTableModel::InsertValueRows(int row, int count) {
    // Cut to the room left: 5 rows asked for at 998 give 2, and a full table gives none.
    count = std::min(count, kMaxSeriesRows - rowCount());
    if (count <= 0) {
        return;
    }
    SeriesState after = state_;
    row = std::clamp(row, 0, rowCount());
    for (int k = 0; k < count; ++k) {
        after.values.insert(row, QString());
    }
    Push(std::move(after), QStringLiteral("строки"));
}

void SeriesTableModel::RemoveValueRows(int row, int count) {
    if (row < 0 || row >= rowCount() || count <= 0) {
        return;
    }
    SeriesState after = state_;
    // Cut at the table's end: 5 rows from row 8 of 10 remove 2.
    after.values.remove(row, std::min(count, rowCount() - row));
    Push(std::move(after), QStringLiteral("удаление строк"));
}

int SeriesTableModel::WriteValues(int row, const QStringList& values, std::optional<int> firstYear,
                                  const QString& what) {
    SeriesState after = state_;
    // A row past the end becomes the one just after the last, so the appends below leave no gap.
    row = std::clamp(row, 0, rowCount());
    if (firstYear) {
        // The year given belongs to the target row, so it is carried back to row 0: 2005 at row 3
        // makes the first year 2002.
        after.firstYear = std::clamp(*firstYear - row, kMinFirstYear, kMaxFirstYear);
    }
    int k = 0;
    for (; k < values.size() && row + k < kMaxSeriesRows; ++k) {
        if (row + k < after.values.size()) {
            after.values[row + k] = values[k];
        } else {
            after.values.append(values[k]);
        }
    }
    Push(std::move(after), what);
    // Less than values.size() when the row limit cut the list; an unchanged table still counts the
    // values gone through.
    return k;
}

void SeriesTableModel::Replace(const SeriesState& state, const QString& what) {
    SeriesState after = state;
    after.firstYear = std::clamp(after.firstYear, kMinFirstYear, kMaxFirstYear);
    after.values = after.values.mid(0, kMaxSeriesRows);
    Push(std::move(after), what);
}

void SeriesTableModel::Load(const SeriesState& state) {
    // The old steps hold whole states of the previous table, and undoing one would bring that
    // table back.
    undo_->clear();
    SeriesState loaded = state;
    loaded.firstYear = std::clamp(loaded.firstYear, kMinFirstYear, kMaxFirstYear);
    loaded.values = loaded.values.mid(0, kMaxSeriesRows);
    Apply(loaded);
}

void SeriesTableModel::Push(SeriesState after, const QString& what, int mergeId) {
    // An edit that changes nothing, such as a year clamped to the present one, leaves no empty
    // step to undo.
    if (after == state_) {
        return;
    }
    // The present state is copied as the "before" side first; state_ itself changes only inside
    // push, through redo. The stack owns the command from here on.
    undo_->push(new Change(*this, state_, std::move(after), what, mergeId));
}

void SeriesTableModel::Apply(const SeriesState& state) {
    // With the row count unchanged the views need only repaint, and keep their selection and
    // current cell. Both columns are announced, since a new first year changes the years shown in
    // each row.
    if (state.values.size() == state_.values.size()) {
        state_ = state;
        if (!state_.values.isEmpty()) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
    } else {
        // A different row count resets the model. The views must hear of it before state_ changes,
        // or they would hold indexes of rows that are gone.
        beginResetModel();
        state_ = state;
        endResetModel();
    }
    emit stateChanged();
}

QString SeriesTableModel::Problem(int row) const {
    // A row outside the table gives the same empty text as a cell without a problem.
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    return CellProblem(state_.values[row], separator_);
}

int SeriesTableModel::FirstProblemRow() const {
    for (int row = 0; row < rowCount(); ++row) {
        if (!Problem(row).isEmpty()) {
            return row;
        }
    }
    // An empty table ends here too, so -1 does not mean that there are values.
    return -1;
}

std::vector<std::string> SeriesTableModel::Answers() const {
    std::vector<std::string> answers;
    answers.push_back(FormatInt(state_.firstYear));
    // The last year counts the first one in: 1999 with 3 rows gives 2001.
    answers.push_back(FormatInt(state_.firstYear + rowCount() - 1));
    for (const QString& value : state_.values) {
        answers.push_back(CellAnswer(value, separator_).value_or(value.toStdString()));
    }
    return answers;
}

int SeriesTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a cell has no children, so a valid parent gets no rows.
    return parent.isValid() ? 0 : static_cast<int>(state_.values.size());
}

int SeriesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant SeriesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    if (index.column() == YearColumn) {
        if (role == Qt::DisplayRole) {
            // Years are not stored but counted from the first one, so inserting or removing a row
            // shifts the years of the values below it.
            return state_.firstYear + row;
        }
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Shown and edited as typed, with no rewriting to the separator, so opening an editor and
        // leaving it changes nothing.
        return state_.values[row];
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return Problem(row);
    case Qt::DecorationRole:
        // An empty QVariant leaves the view to its default look; the icon and the background go by
        // the same test as the tooltip.
        return Problem(row).isEmpty()
                   ? QVariant()
                   : QVariant(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    case Qt::BackgroundRole:
        return Problem(row).isEmpty() ? QVariant() : QVariant(QBrush(ProblemBackground()));
    default:
        return {};
    }
}

bool SeriesTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ValueColumn || role != Qt::EditRole) {
        return false;
    }
    SetValue(index.row(), value.toString());
    // True also when the text was the same and SetValue made no step. The dataChanged signal comes
    // from Apply.
    return true;
}

Qt::ItemFlags SeriesTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        // The invalid index stands for the area outside the cells, which takes drops as well.
        return Qt::ItemIsDropEnabled;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (index.column() == ValueColumn) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant SeriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return section == YearColumn ? QStringLiteral("Год") : QStringLiteral("Заболеваемость");
    }
    return section + 1;
}

} // namespace trevian
