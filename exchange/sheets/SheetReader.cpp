#include "SheetReader.h"

#include "Cell.h"
#include "ExchangeErrors.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <zip.h>

#include <charconv>
#include <optional>
#include <vector>

namespace trevian::exchange {

namespace {

constexpr std::uint32_t kMaxColumns = 16384;

[[noreturn]] void Damaged(const std::string& why) {
    throw EInputError("Файл книги повреждён: " + why);
}

// The parts of one archive in memory, read within one budget of unpacked bytes.
class Archive {
public:
    explicit Archive(std::string_view bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!zip_) {
                zip_source_free(source);
            }
        }
        zip_error_fini(&error);
        if (!zip_) {
            Damaged("архив не читается");
        }
    }
    ~Archive() { zip_discard(zip_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool Has(const char* name) { return zip_name_locate(zip_, name, 0) >= 0; }

    std::optional<QByteArray> Read(const char* name) {
        const zip_int64_t index = zip_name_locate(zip_, name, 0);
        if (index < 0) {
            return std::nullopt;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            Damaged("не читается оглавление архива");
        }
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxUnpackedBytes - used_) {
            TooLarge();
        }
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            Damaged(std::string("не открывается часть ") + name);
        }
        // The declared size may lie: the reading stops at the budget, whatever the entry says.
        QByteArray content;
        char chunk[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                zip_fclose(file);
                Damaged(std::string("не распаковывается часть ") + name);
            }
            if (n == 0) {
                break;
            }
            used_ += static_cast<std::uint64_t>(n);
            if (used_ > kMaxUnpackedBytes) {
                zip_fclose(file);
                TooLarge();
            }
            content.append(chunk, static_cast<qsizetype>(n));
        }
        zip_fclose(file);
        return content;
    }

private:
    [[noreturn]] static void TooLarge() {
        throw EInputError("Книга распаковывается больше чем в " +
                          std::to_string(kMaxUnpackedBytes >> 20) +
                          " МиБ: для ряда по годам это слишком много");
    }

    zip_t* zip_ = nullptr;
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

// An attribute by its local name, whatever its prefix: ODS prefixes all of them ("table:").
QStringView Attribute(const QXmlStreamReader& xml, QLatin1StringView name) {
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        if (attribute.name() == name) {
            return attribute.value();
        }
    }
    return {};
}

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
    const std::optional<QByteArray> part = archive.Read("xl/sharedStrings.xml");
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
    const std::optional<QByteArray> workbook = archive.Read("xl/workbook.xml");
    const std::optional<QByteArray> rels = archive.Read("xl/_rels/workbook.xml.rels");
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
    const std::optional<QByteArray> part = archive.Read(partName.toUtf8().constData());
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
            const std::uint64_t number = Attribute(xml, QLatin1StringView("r")).toULongLong(&ok);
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
        const QStringView reference = Attribute(xml, QLatin1StringView("r"));
        if (!reference.isEmpty() && !ParseReference(reference, column, referencedRow)) {
            Damaged("неверная ссылка на ячейку");
        }
        nextColumn = column + 1;
        if (nextColumn > kMaxColumns) {
            Damaged("в строке больше 16384 ячеек");
        }
        const QString type = Attribute(xml, QLatin1StringView("t")).toString();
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
                const int count = Attribute(xml, QLatin1StringView("c")).toInt(&ok);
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
    const qulonglong count = Attribute(xml, QLatin1StringView(attribute)).toULongLong(&ok);
    return ok && count > 0 ? count : 1;
}

CellGrid ReadOds(Archive& archive) {
    const std::optional<QByteArray> part = archive.Read("content.xml");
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
            const QString type = Attribute(xml, QLatin1StringView("value-type")).toString();
            QString value;
            if (type == u"float" || type == u"percentage" || type == u"currency") {
                value = QString::fromStdString(
                    NumberCellText(Attribute(xml, QLatin1StringView("value"))));
            } else if (type == u"date") {
                value = Attribute(xml, QLatin1StringView("date-value")).toString();
            } else if (type == u"time") {
                value = Attribute(xml, QLatin1StringView("time-value")).toString();
            } else if (type == u"boolean") {
                value = Attribute(xml, QLatin1StringView("boolean-value")).toString();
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
    if (const std::optional<QByteArray> mimetype = archive.Read("mimetype")) {
        if (mimetype->startsWith("application/vnd.oasis.opendocument.spreadsheet")) {
            return ReadOds(archive);
        }
        throw EInputError("Файл не похож на книгу XLSX или ODS: это другой документ");
    }
    if (archive.Has("xl/workbook.xml")) {
        return ReadXlsx(archive);
    }
    if (archive.Has("content.xml")) {
        return ReadOds(archive);
    }
    throw EInputError("Файл не похож на книгу XLSX или ODS: в архиве нет листа");
}

} // namespace trevian::exchange
