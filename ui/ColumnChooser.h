#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "analysis/DecimalSeparator.h"
#include "exchange/SeriesTable.h"

namespace Ui {
class ColumnChooser;
}

namespace trevian {

// "Столбец значений": which of a table's columns holds the series, each shown by its header and
// its first values, the reader's own choice first selected.
class ColumnChooser : public QDialog {
    Q_OBJECT

public:
    ColumnChooser(const exchange::SeriesTable& table, DecimalSeparator separator,
                  QWidget* parent = nullptr);
    ~ColumnChooser() override;

    // The column chosen, or nothing when the user cancelled.
    static std::optional<std::size_t> Ask(const exchange::SeriesTable& table,
                                          DecimalSeparator separator, QWidget* parent);

    std::size_t Chosen() const;

private:
    std::unique_ptr<Ui::ColumnChooser> ui;
};

// The column chosen before for a table with this header, as remembered; nothing when none was.
std::optional<std::size_t> RememberedColumn(const exchange::SeriesTable& table);
void RememberColumn(const exchange::SeriesTable& table);

} // namespace trevian
