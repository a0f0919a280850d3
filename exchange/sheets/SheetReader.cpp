#include "SheetReader.h"

#include "Cell.h"
#include "ExchangeErrors.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <charconv>
#include <optional>
#include <vector>

namespace trevian::exchange {

namespace {

constexpr std::uint32_t kMaxColumns = 16384;

[[noreturn]] void Damaged(const std::string& why) {
    throw EInputError("Файл книги повреждён: " + why);
}

// The parts of one archive, read within one budget of unpacked bytes.
class Archive {
public:
    explicit Archive(std::string_view bytes)
        : data_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
          buffer_(&data_), zip_(&buffer_) {
        if (!zip_.open(QuaZip::mdUnzip)) {
            Damaged("архив не читается");
        }
    }

    bool Has(const QString& name) { return zip_.setCurrentFile(name, QuaZip::csSensitive); }

    std::optional<QByteArray> Read(const QString& name) {
        if (!Has(name)) {
            return std::nullopt;
        }
        QuaZipFileInfo64 info;
        if (!zip_.getCurrentFileInfo(&info)) {
            Damaged("не читается оглавление архива");
        }
        if (info.uncompressedSize > kMaxUnpackedBytes - used_) {
            TooLarge();
        }
        QuaZipFile file(&zip_);
        if (!file.open(QIODevice::ReadOnly)) {
            Damaged("не открывается часть " + name.toStdString());
        }
        // The declared size may lie: the reading stops at the budget, whatever the entry says.
        QByteArray content;
        char chunk[1 << 16];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0) {
                Damaged("не распаковывается часть " + name.toStdString());
            }
            if (n == 0) {
                break;
            }
            used_ += static_cast<std::uint64_t>(n);
            if (used_ > kMaxUnpackedBytes) {
                TooLarge();
            }
            content.append(chunk, static_cast<qsizetype>(n));
        }
        return content;
    }

private:
    [[noreturn]] static void TooLarge() {
        throw EInputError("Книга распаковывается больше чем в " +
                          std::to_string(kMaxUnpackedBytes >> 20) +
                          " МиБ: для ряда по годам это слишком много");
    }

    QByteArray data_;
    QBuffer buffer_;
    QuaZip zip_;
    std::uint64_t used_ = 0;
};

// Rows of cells in sheet order, bounded in the cells they hold.
class GridBuilder {
public:
    void Put(std::uint64_t row, std::uint32_t column, std::string text) {
        if (grid_.rows.empty() || grid_.lines.back() != row) {
            grid_.rows.emplace_back();
            grid_.lines.push_back(row);
        }
        auto& cells = grid_.rows.back();
        if (column < cells.size()) {
            cells[column] = std::move(text);
            return;
        }
        Count(column + 1 - cells.size());
        cells.resize(column);
        cells.push_back(std::move(text));
    }

    CellGrid Take() { return std::move(grid_); }

private:
    void Count(std::size_t cells) {
        count_ += cells;
        if (count_ > kMaxSeriesCells) {
            throw EInputError("В листе больше миллиона ячеек: для ряда по годам это слишком много");
        }
    }

    CellGrid grid_;
    std::size_t count_ = 0;
};

std::string ToStd(QStringView text) {
    return text.toString().toStdString();
}

// The text of a number cell: the shortest one that reads back to the same double.
std::string NumberCellText(QStringView value) {
    const std::string text = ToStd(value.trimmed());
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return text;
    }
    return NumberText(number);
}

void RequireWellFormed(const QXmlStreamReader& xml) {
    if (xml.hasError()) {
        Damaged("ошибка XML в строке " + std::to_string(xml.lineNumber()) + ": " +
                xml.errorString().toStdString());
    }
}

// "BC12" -> column 54 (0-based) and row 12; false for a reference that is not one.
bool ParseReference(QStringView reference, std::uint32_t& column, std::uint64_t& row) {
    std::uint32_t letters = 0;
    std::size_t i = 0;
    column = 0;
    while (i < static_cast<std::size_t>(reference.size()) && reference[i] >= u'A' &&
           reference[i] <= u'Z') {
        column = column * 26 + static_cast<std::uint32_t>(reference[i].unicode() - u'A' + 1);
        if (column > kMaxColumns) {
            return false;
        }
        ++i;
        ++letters;
    }
    if (letters == 0) {
        return false;
    }
    --column;
    bool ok = false;
    row = reference.mid(static_cast<qsizetype>(i)).toULongLong(&ok);
    return ok && row > 0;
}

std::vector<std::string> SharedStrings(Archive& archive) {
    std::vector<std::string> strings;
    const std::optional<QByteArray> part = archive.Read(QStringLiteral("xl/sharedStrings.xml"));
    if (!part) {
        return strings;
    }
    QXmlStreamReader xml(*part);
    std::string current;
    bool inItem = false;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.name() == u"rPh") {
                ++phonetic;
            } else if (xml.name() == u"t" && inItem && phonetic == 0) {
                current += xml.readElementText().toStdString();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"si") {
                inItem = false;
                if (strings.size() >= kMaxSeriesCells) {
                    throw EInputError("В книге больше миллиона строк текста: для ряда по годам это "
                                      "слишком много");
                }
                strings.push_back(current);
            } else if (xml.name() == u"rPh") {
                --phonetic;
            }
        }
    }
    RequireWellFormed(xml);
    return strings;
}

// The part of the workbook's first sheet, found through the workbook and its relationships.
QString FirstSheetPart(Archive& archive) {
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> workbook = archive.Read(QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> rels =
        archive.Read(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !rels) {
        return fallback;
    }
    QString id;
    QXmlStreamReader xml(*workbook);
    while (!xml.atEnd() && id.isEmpty()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet") {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == u"id") {
                    id = attribute.value().toString();
                }
            }
        }
    }
    if (id.isEmpty()) {
        return fallback;
    }
    QXmlStreamReader relations(*rels);
    while (!relations.atEnd()) {
        relations.readNext();
        if (relations.isStartElement() && relations.name() == u"Relationship" &&
            relations.attributes().value(QLatin1String("Id")) == id) {
            QString target = relations.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(u'/')) {
                return target.mid(1);
            }
            return QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

CellGrid ReadXlsx(Archive& archive) {
    const std::vector<std::string> strings = SharedStrings(archive);
    const QString partName = FirstSheetPart(archive);
    const std::optional<QByteArray> part = archive.Read(partName);
    if (!part) {
        Damaged("в книге нет листа");
    }
    GridBuilder grid;
    QXmlStreamReader xml(*part);
    std::uint64_t row = 0;
    std::uint32_t nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"row") {
            bool ok = false;
            const std::uint64_t number =
                xml.attributes().value(QLatin1String("r")).toULongLong(&ok);
            row = ok && number > row ? number : row + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != u"c") {
            continue;
        }
        // The reference gives the column; the row is the enclosing row's.
        std::uint32_t column = nextColumn;
        std::uint64_t referencedRow = 0;
        const QStringView reference = xml.attributes().value(QLatin1String("r"));
        if (!reference.isEmpty() && !ParseReference(reference, column, referencedRow)) {
            Damaged("неверная ссылка на ячейку");
        }
        nextColumn = column + 1;
        if (nextColumn > kMaxColumns) {
            Damaged("в строке больше 16384 ячеек");
        }
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString value;
        bool hasValue = false;
        // The cell's value: <v>, or <is> with its <t> runs for an inline string.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"c") {
                break;
            }
            if (xml.isStartElement() && xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.isStartElement() && xml.name() == u"t") {
                value += xml.readElementText();
                hasValue = true;
            }
        }
        if (!hasValue) {
            continue;
        }
        std::string text;
        if (type == u"s") {
            bool ok = false;
            const qulonglong index = value.trimmed().toULongLong(&ok);
            if (!ok || index >= strings.size()) {
                Damaged("ссылка на строку, которой нет в книге");
            }
            text = strings[index];
        } else if (type.isEmpty() || type == u"n") {
            text = NumberCellText(value);
        } else {
            text = value.toStdString();
        }
        grid.Put(row, column, std::move(text));
    }
    RequireWellFormed(xml);
    return grid.Take();
}

// The text of an ODS cell: its paragraphs, one a line, with <text:s/> spaces and tabs.
QString OdsCellText(QXmlStreamReader& xml) {
    QString text;
    int paragraphs = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"p" || xml.name() == u"h") {
                if (paragraphs++ > 0) {
                    text += u'\n';
                }
            } else if (xml.name() == u"s") {
                bool ok = false;
                const int count = xml.attributes().value(QLatin1String("c")).toInt(&ok);
                text += QString(ok ? std::clamp(count, 1, 1000) : 1, u' ');
            } else if (xml.name() == u"tab") {
                text += u'\t';
            } else if (xml.name() == u"line-break") {
                text += u'\n';
            } else if (xml.name() == u"annotation") {
                xml.skipCurrentElement();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters() && paragraphs > 0) {
            text += xml.text();
        }
    }
    return text;
}

std::uint64_t Repeat(const QXmlStreamReader& xml, const char* attribute) {
    bool ok = false;
    const qulonglong count = xml.attributes().value(QLatin1String(attribute)).toULongLong(&ok);
    return ok && count > 0 ? count : 1;
}

CellGrid ReadOds(Archive& archive) {
    const std::optional<QByteArray> part = archive.Read(QStringLiteral("content.xml"));
    if (!part) {
        Damaged("в книге нет содержимого");
    }
    GridBuilder grid;
    QXmlStreamReader xml(*part);
    int tables = 0;
    std::uint64_t row = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"table" && tables == 1) {
            break;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"table") {
            if (++tables > 1) {
                xml.skipCurrentElement();
            }
            continue;
        }
        if (tables != 1 || xml.name() != u"table-row") {
            continue;
        }
        const std::uint64_t rowRepeat = Repeat(xml, "number-rows-repeated");
        // Cells of this row; empty ones are only counted until a filled one follows, since
        // files end rows and sheets with huge repeated runs of nothing.
        std::vector<std::pair<std::uint32_t, std::string>> cells;
        std::uint64_t column = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"table-row") {
                break;
            }
            if (!xml.isStartElement()) {
                continue;
            }
            if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
                xml.skipCurrentElement();
                continue;
            }
            const std::uint64_t repeat = Repeat(xml, "number-columns-repeated");
            const QString type = xml.attributes().value(QLatin1String("value-type")).toString();
            QString value;
            if (type == u"float" || type == u"percentage" || type == u"currency") {
                value = QString::fromStdString(
                    NumberCellText(xml.attributes().value(QLatin1String("value"))));
            } else if (type == u"date") {
                value = xml.attributes().value(QLatin1String("date-value")).toString();
            } else if (type == u"time") {
                value = xml.attributes().value(QLatin1String("time-value")).toString();
            } else if (type == u"boolean") {
                value = xml.attributes().value(QLatin1String("boolean-value")).toString();
            }
            const QString text = OdsCellText(xml);
            if (value.isEmpty()) {
                value = text;
            }
            if (!value.isEmpty()) {
                if (column + repeat > kMaxColumns) {
                    Damaged("в строке больше 16384 ячеек");
                }
                for (std::uint64_t i = 0; i < repeat; ++i) {
                    cells.emplace_back(static_cast<std::uint32_t>(column + i), value.toStdString());
                    if (cells.size() > kMaxSeriesCells) {
                        Damaged("в строке слишком много ячеек");
                    }
                }
            }
            column += repeat;
        }
        if (cells.empty()) {
            row += rowRepeat;
            continue;
        }
        for (std::uint64_t i = 0; i < rowRepeat; ++i) {
            ++row;
            for (const auto& [at, text] : cells) {
                grid.Put(row, at, text);
            }
        }
    }
    RequireWellFormed(xml);
    return grid.Take();
}

} // namespace

bool IsZipArchive(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06");
}

CellGrid ReadFirstSheet(std::string_view bytes) {
    if (!IsZipArchive(bytes)) {
        throw EInputError("Файл не похож на книгу XLSX или ODS");
    }
    Archive archive(bytes);
    if (const std::optional<QByteArray> mimetype = archive.Read(QStringLiteral("mimetype"))) {
        if (mimetype->startsWith("application/vnd.oasis.opendocument.spreadsheet")) {
            return ReadOds(archive);
        }
        throw EInputError("Файл не похож на книгу XLSX или ODS: это другой документ");
    }
    if (archive.Has(QStringLiteral("xl/workbook.xml"))) {
        return ReadXlsx(archive);
    }
    if (archive.Has(QStringLiteral("content.xml"))) {
        return ReadOds(archive);
    }
    throw EInputError("Файл не похож на книгу XLSX или ODS: в архиве нет листа");
}

} // namespace trevian::exchange
