/*
 * Lets the user pick the value column of a table and remembers the pick under a key made from the
 * table's header. The dialog lists one row per column, and the selected row number is the column
 * index handed back. The remembering functions work apart from the dialog: a caller looks for a
 * remembered column first, asks only if there is none, and stores the answer afterwards.
 */
#include "ui/ColumnChooser.h"
#include "ui_ColumnChooser.h"

#include <QCryptographicHash>
#include <QHeaderView>
#include <QTableWidgetItem>

#include "platform/Dispatch.h"
#include "platform/UserSettings.h"
#include "datatable/SeriesCells.h"

namespace trevian {

namespace {

// The values shown of each column: enough to tell a rate from a count at a glance.
constexpr std::size_t kShownValues = 4;

QString FirstValues(const exchange::ValueColumn& column, DecimalSeparator separator) {
    QStringList shown;
    for (std::size_t i = 0; i < column.values.size() && i < kShownValues; ++i) {
        const exchange::SeriesCell& cell = column.values[i];
        shown << (cell.numeric ? WithSeparator(cell.text, separator)
                               : QString::fromStdString(cell.text));
    }
    // The ellipsis appears only when something was left out: five values give four and the mark,
    // exactly four give no mark.
    if (column.values.size() > kShownValues) {
        shown << QStringLiteral("…");
    }
    return shown.join(QStringLiteral("; "));
}

// A table is known again by its header: the same report of another year has the same columns.
QString HeaderKey(const exchange::SeriesTable& table) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string& cell : table.header) {
        hash.addData(QByteArrayView(cell.data(), static_cast<qsizetype>(cell.size())));
        // The separator byte marks where each cell ends; without it the headers "ab", "c" and "a",
        // "bc" would hash alike.
        hash.addData(QByteArrayView("\x1F", 1));
    }
    return QStringLiteral("valueColumns/") + QString::fromLatin1(hash.result().toHex().left(32));
}

} // namespace

ColumnChooser::ColumnChooser(const exchange::SeriesTable& table, DecimalSeparator separator,
                             QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ColumnChooser>()) {
    ui->setupUi(this);
    ui->ColumnsTable->setRowCount(static_cast<int>(table.columns.size()));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const auto row = static_cast<int>(i);
        const QString header = QString::fromStdString(table.columns[i].header);
        auto* name = new QTableWidgetItem(header);
        name->setToolTip(header);
        // Row i stands for table.columns[i] and Chosen relies on it, so the rows must not be
        // sorted or filtered.
        ui->ColumnsTable->setItem(row, 0, name);
        ui->ColumnsTable->setItem(row, 1,
                                  new QTableWidgetItem(FirstValues(table.columns[i], separator)));
    }
    ui->ColumnsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    ui->ColumnsTable->setColumnWidth(0, 260);
    ui->ColumnsTable->selectRow(static_cast<int>(table.taken));
    ui->ColumnsTable->setFocus();
    Bind(ui->ChooseButton, &QPushButton::clicked, this, [this] { accept(); });
    Bind(ui->CancelButton, &QPushButton::clicked, this, [this] { reject(); });
    Bind(ui->ColumnsTable, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
}

// Defined here because unique_ptr needs the complete Ui::ColumnChooser to delete it, and the
// header only declares that class.
ColumnChooser::~ColumnChooser() = default;

std::size_t ColumnChooser::Chosen() const {
    const int row = ui->ColumnsTable->currentRow();
    // With no current row the first column is returned.
    return row < 0 ? 0 : static_cast<std::size_t>(row);
}

std::optional<std::size_t> ColumnChooser::Ask(const exchange::SeriesTable& table,
                                              DecimalSeparator separator, QWidget* parent) {
    ColumnChooser chooser(table, separator, parent);
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chooser.Chosen();
}

std::optional<std::size_t> RememberedColumn(const exchange::SeriesTable& table) {
    const QString header = UserSettings().value(HeaderKey(table)).toString();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        // The column is matched by its header text, not its index. If several columns share that
        // text the first one is returned, and an empty header never matches, so the user is asked
        // again.
        if (!header.isEmpty() && QString::fromStdString(table.columns[i].header) == header) {
            return i;
        }
    }
    return std::nullopt;
}

void RememberColumn(const exchange::SeriesTable& table) {
    // Stores the header of table.taken, so the chosen column has to be taken into the table before
    // this call, and taken must be a valid index.
    UserSettings().setValue(HeaderKey(table),
                            QString::fromStdString(table.columns[table.taken].header));
}

} // namespace trevian
