/*
 * Reads a series from a text file or a workbook and writes one back as CSV. Reading checks the
 * path and size, takes in the bytes and lets their beginning, not the file's extension, choose
 * between the text parser and the spreadsheet module. Input errors from both routes meet in one
 * handler, which adds the path where the message lacks a quoted name.
 */
#include "SeriesFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <string>

#include "CsvWriter.h"
#include "ExchangeErrors.h"
#include "SeriesCells.h"
#include "SeriesTableModel.h"
#include "LoadableModule.h"
#include "SheetModule.h"
#include "SheetModulePaths.h"

namespace {

// Being noreturn, it lets ReadSeriesFile end in a handler without a return value.
[[noreturn]] void FailOpen(const QString& path, const QString& reason) {
    throw trevian::Exception(
        ("Не удалось открыть файл «" + QDir::toNativeSeparators(path) + "»: " + reason)
            .toStdString());
}

// If loading throws, the static stays uninitialised and the next call tries again.
SheetModuleEntry LoadSheetModule() {
    // Loaded once; the module stays for the rest of the run.
    static const SheetModuleEntry entry =
        reinterpret_cast<SheetModuleEntry>(trevian::ResolveModuleEntry(
            kSheetModuleInstalled, kSheetModuleBuilt, kSheetModuleEntry,
            QStringLiteral("Не удалось загрузить модуль чтения таблиц XLSX и ODS")));
    return entry;
}

// Workbooks, and the old binary ones the module names as such, go to the module.
bool IsWorkbook(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xD0\xCF\x11\xE0");
}

} // namespace

trevian::exchange::SeriesTable ReadSeriesFile(const QString& path) {
    using trevian::exchange::kMaxSeriesInputBytes;
    const QFileInfo info(path);
    if (!info.exists()) {
        FailOpen(path, QStringLiteral("такого файла нет"));
    }
    if (info.isDir()) {
        FailOpen(path, QStringLiteral("это папка, а не файл"));
    }
    if (info.size() > static_cast<qint64>(kMaxSeriesInputBytes)) {
        FailOpen(path, QStringLiteral("он больше 50 МБ, для ряда по годам это слишком много"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FailOpen(path, file.errorString());
    }
    // One byte past the bound, so that a file that grew since (or a pipe) is caught as well.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxSeriesInputBytes) + 1);
    if (bytes.size() > static_cast<qint64>(kMaxSeriesInputBytes)) {
        FailOpen(path, QStringLiteral("он больше 50 МБ, для ряда по годам это слишком много"));
    }
    try {
        if (IsWorkbook(bytes)) {
            trevian::exchange::SeriesTable table;
            std::string message;
            // The module gets the path, not the bytes already read, and reports failure by
            // returning false with a message. That becomes the same exception type the text
            // parser's errors are caught as, so the handler below serves both.
            if (!LoadSheetModule()(QFile::encodeName(path).constData(), &table, &message)) {
                throw trevian::exchange::EInputError(message);
            }
            return table;
        }
        return trevian::exchange::SeriesFromText(std::string_view(bytes.data(), bytes.size()));
    } catch (const trevian::exchange::EInputError& error) {
        const QString message = QString::fromStdString(error.Message());
        // The module's own messages name the file already.
        if (message.contains(QStringLiteral("«"))) {
            throw;
        }
        FailOpen(path, message);
    }
}

void WriteSeriesFile(const QString& path, const SeriesState& state, const std::string& separator) {
    trevian::exchange::CsvWriter writer(QFile::encodeName(path).toStdString());
    using Row = std::array<trevian::exchange::Cell, 2>;
    writer.WriteRow(Row{std::string_view("Год"), std::string_view("Заболеваемость")});
    for (int row = 0; row < state.values.size(); ++row) {
        const std::string year = std::to_string(state.firstYear + row);
        // A cell that does not read as a number is written as typed, so no entry is lost.
        const std::string value =
            CellNumber(state.values[row], separator).value_or(state.values[row].toStdString());
        // The cells only view year and value, which therefore have to be named variables that
        // outlive the call.
        writer.WriteRow(Row{std::string_view(year), std::string_view(value)});
    }
    // Must come last, after every row is written.
    writer.Commit();
}
