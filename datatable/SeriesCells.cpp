#include "SeriesCells.h"

#include "NumberCells.h"
#include "NumberText.h"

namespace trevian {

namespace {

char MarkOf(const std::string& separator) {
    return separator == "," ? ',' : '.';
}

} // namespace

std::optional<std::string> CellNumber(const QString& cell, const std::string& separator) {
    const std::string text = cell.toStdString();
    const char own = MarkOf(separator);
    std::optional<std::string> canonical = exchange::CanonicalNumber(text, own);
    if (!canonical) {
        canonical = exchange::CanonicalNumber(text, own == ',' ? '.' : ',');
    }
    return canonical;
}

std::optional<std::string> CellAnswer(const QString& cell, const std::string& separator) {
    const std::optional<std::string> number = CellNumber(cell, separator);
    if (!number) {
        return std::nullopt;
    }
    return WithSeparator(*number, separator).toStdString();
}

QString CellProblem(const QString& cell, const std::string& separator) {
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
    return QStringLiteral("«") + cell.trimmed() + QStringLiteral("» — не число: ") + where +
           QStringLiteral("введите заболеваемость числом, например 12") +
           QString::fromStdString(separator) + QStringLiteral("5");
}

QString WithSeparator(const std::string& canonical, const std::string& separator) {
    return QString::fromStdString(trevian::WithDecimalSeparator(canonical, separator));
}

} // namespace trevian
