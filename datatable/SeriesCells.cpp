/*
 * Reads the text of a table cell as a number and explains in Russian why a text is not one.
 * CellNumber does the reading and gives the form with "."; CellAnswer writes that form with the
 * window's separator, and CellProblem takes a missing answer as the sign of a bad cell. The
 * functions keep no state, so the same text can be judged anew when the separator changes.
 */
#include "datatable/SeriesCells.h"

#include "exchange/NumberCells.h"
#include "analysis/NumberText.h"

namespace trevian {

namespace {

QString Text(DecimalSeparator separator) {
    const std::string_view text = separator.Text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::optional<std::string> CellNumber(const QString& cell, DecimalSeparator separator) {
    const std::string text = cell.toStdString();
    // A separator other than "," and "." stands in for the point it means.
    const char own = separator.IsComma() ? ',' : '.';
    std::optional<std::string> canonical =
        exchange::CanonicalNumber(own == '.' ? WithDecimalPoint(text, separator) : text, own);
    if (!canonical) {
        // Tried only after the window's own mark has failed, so a text that both marks could read
        // keeps the window's meaning.
        canonical = exchange::CanonicalNumber(text, own == ',' ? '.' : ',');
    }
    return canonical;
}

std::optional<std::string> CellAnswer(const QString& cell, DecimalSeparator separator) {
    const std::optional<std::string> number = CellNumber(cell, separator);
    if (!number) {
        return std::nullopt;
    }
    return WithSeparator(*number, separator).toStdString();
}

QString CellProblem(const QString& cell, DecimalSeparator separator) {
    if (CellAnswer(cell, separator)) {
        return {};
    }
    if (cell.trimmed().isEmpty()) {
        return QStringLiteral("Пустая ячейка: введите заболеваемость за этот год");
    }
    // A letter that looks like a digit ("6З,8") is named, or the cell reads as a number to the eye.
    const std::string stray = exchange::StrayCharacter(cell.toStdString());
    const QString where =
        stray.empty() ? QString() : QString::fromStdString(stray) + QStringLiteral("; ");
    // The sample number carries the window's separator: with a comma it reads 12,5.
    return QStringLiteral("«") + cell.trimmed() + QStringLiteral("» — не число: ") + where +
           QStringLiteral("введите заболеваемость числом, например 12") + Text(separator) +
           QStringLiteral("5");
}

QString WithSeparator(const std::string& canonical, DecimalSeparator separator) {
    return QString::fromStdString(trevian::WithDecimalSeparator(canonical, separator));
}

} // namespace trevian
