#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "analysis/DecimalSeparator.h"

class QUndoStack;

namespace trevian {

// What the data table holds: the first year and the text of each year's value as the user left
// it, so that nothing typed is ever changed.
struct SeriesState {
    int firstYear = 1999;
    QStringList values;

    bool operator==(const SeriesState&) const = default;
};

// The years the first-year field takes, and the rows a table may hold: far more than an analysis
// takes (it refuses more than thirty years), so that a long series can be opened and cut down.
inline constexpr int kMinFirstYear = 1;
inline constexpr int kMaxFirstYear = 9999;
inline constexpr int kMaxSeriesRows = 1000;

// The data table, "Год" | "Заболеваемость": the years follow from the first year, one row a year,
// and only the values are edited. Every change is one step on the undo stack.
class SeriesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SeriesTableModel(QObject* parent = nullptr);

    const SeriesState& State() const { return state_; }
    QUndoStack* UndoStack() const { return undo_; }

    // The separator the cells are read and shown with.
    void SetDecimalSeparator(trevian::DecimalSeparator separator);
    trevian::DecimalSeparator Separator() const { return separator_; }

    // Each of these is one undo step.
    void SetFirstYear(int year);
    void SetValue(int row, const QString& text);
    void InsertValueRows(int row, int count);
    void RemoveValueRows(int row, int count);
    // Writes the values from the row on, adding rows as needed up to kMaxSeriesRows; a first year
    // that came with them sets the year of that row. Returns how many were written.
    int WriteValues(int row, const QStringList& values, std::optional<int> firstYear,
                    const QString& what);
    void Replace(const SeriesState& state, const QString& what);
    // Sets the state with no undo step and an empty stack: what the table starts from.
    void Load(const SeriesState& state);

    QString Problem(int row) const;
    // The first row whose value is not a value, or -1.
    int FirstProblemRow() const;
    // The answers of the run's prompts: the first year, the last year, then each value written
    // with the separator. Only for a table without problems.
    std::vector<std::string> Answers() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // After every change, undo and redo included.
    void stateChanged();

private:
    class Change;
    void Push(SeriesState after, const QString& what, int mergeId = -1);
    void Apply(const SeriesState& state);

    SeriesState state_;
    trevian::DecimalSeparator separator_;
    QUndoStack* undo_;
};

} // namespace trevian
