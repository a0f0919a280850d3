#include "datatable/SeriesFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/BoundedFile.h"
#include "exchange/CsvWriter.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/SystemFiles.h"
#include "datatable/SeriesCells.h"
#include "datatable/SeriesTableModel.h"
#include "platform/LoadableModule.h"
#include "analysis/NumberText.h"
#include "exchange/sheetmodule/SheetModule.h"
#include "SheetModulePaths.h"

namespace trevian {

namespace {

[[noreturn]] void FailOpen(const QString& path, const QString& reason) {
    throw Exception(("Не удалось открыть файл «" + QDir::toNativeSeparators(path) + "»: " + reason)
                        .toStdString());
}

SheetModuleEntry LoadSheetModule() {
    // Loaded once; the module stays for the rest of the run.
    static const SheetModuleEntry entry = reinterpret_cast<SheetModuleEntry>(
        ResolveModuleEntry(kSheetModuleInstalled, kSheetModuleBuilt, kSheetModuleEntry,
                           QStringLiteral("Не удалось загрузить модуль чтения таблиц XLSX и ODS")));
    return entry;
}

// Workbooks, and the old binary ones the module names as such, go to the module.
bool IsWorkbook(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("\xD0\xCF\x11\xE0");
}

void StopIfAsked(const std::atomic<bool>* stop) {
    if (stop && stop->load()) {
        throw EAbort();
    }
}

} // namespace

exchange::SeriesTable ReadSeriesFile(const QString& path, const std::atomic<bool>* stop) {
    try {
        // The readers take names as UTF-8 (the ANSI code page of Windows has no room for most
        // of a Russian one).
        const std::string name = QDir::toNativeSeparators(path).toStdString();
        const std::string bytes = exchange::ReadSeriesBytes(name, stop);
        StopIfAsked(stop);
        if (IsWorkbook(bytes)) {
            exchange::SeriesTable table;
            std::string message;
            if (!LoadSheetModule()(name.c_str(), bytes.data(), bytes.size(), stop, &table,
                                   &message)) {
                StopIfAsked(stop);
                throw exchange::EInputError(message);
            }
            return table;
        }
        return exchange::SeriesFromText(bytes);
    } catch (const exchange::EInputError& error) {
        const QString message = QString::fromStdString(error.Message());
        // The bounded read's messages and the module's own name the file already.
        if (message.contains(QStringLiteral("«"))) {
            throw;
        }
        FailOpen(path, message);
    }
}

void WriteSeriesFile(const QString& path, const SeriesState& state, DecimalSeparator separator) {
    // A file keeps to the marks every spreadsheet reads.
    const char mark = separator.IsComma() ? ',' : '.';
    exchange::CsvWriter writer(exchange::files::PathFromUtf8(path.toStdString()),
                               exchange::CsvOptions::ForSpreadsheets(mark));
    using Row = std::array<exchange::Cell, 2>;
    writer.WriteRow(Row{std::string_view("Год"), std::string_view("Заболеваемость")});
    for (int row = 0; row < state.values.size(); ++row) {
        const std::string year = std::to_string(state.firstYear + row);
        const std::optional<std::string> number = CellNumber(state.values[row], separator);
        const std::string value =
            number ? trevian::WithDecimalSeparator(*number, std::string_view(&mark, 1))
                   : state.values[row].toStdString();
        writer.WriteRow(Row{std::string_view(year), std::string_view(value)});
    }
    writer.Commit();
}

} // namespace trevian
