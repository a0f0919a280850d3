/*
 * Turns the bytes of an XLSX or ODS archive into rows of cell texts for the first sheet.
 * ReadFirstSheet picks the format from the archive's parts, and a reader for that format unpacks
 * each part it needs whole into memory, walks its XML tokens through PartXml and puts the cells
 * into a GridBuilder. One ReadLimits is shared by reference among these helpers, so the text
 * budget and the stop request cover the whole reading, not one part. Loops over tokens end quietly
 * on broken XML; Finish, called after them, turns that into an error.
 */
#include "exchange/sheets/SheetReader.h"

#include "exchange/Cell.h"
#include "exchange/ExchangeErrors.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <zip.h>

#include <atomic>
#include <charconv>
#include <optional>
#include <vector>

namespace trevian::exchange {

namespace {

// The column count of an XLSX sheet, A to XFD: 24 * 676 + 6 * 26 + 4 = 16384. The ODS reader holds
// filled cells to the same bound.
constexpr std::uint32_t kMaxColumns = 16384;

// Being noreturn, it may end a branch or a switch case with nothing after it; PartXml::Next relies
// on that in its DTD case.
[[noreturn]] void Damaged(const std::string& why) {
    throw EInputError("Файл книги повреждён: " + why);
}

// What one reading of a book may still spend: the text it has produced against
// kMaxSheetTextBytes, and a look at the request to stop now and then.
class ReadLimits {
public:
    explicit ReadLimits(const std::atomic<bool>* stop) : stop_(stop) {}

    // One step of work: a chunk unpacked, an XML token, a cell put.
    void Step() {
        // The flag is looked at on every 1024th step, so the first look comes at step 1024 and a
        // small book may finish without one. Relaxed order is enough because no other data is
        // passed along with the flag.
        if ((++steps_ & 1023) == 0 && stop_ && stop_->load(std::memory_order_relaxed)) {
            throw EAbort();
        }
    }
    // Text that is kept from now on.
    void Charge(std::size_t bytes) {
        // The check goes first: text_ must not pass kMaxSheetTextBytes, or the subtraction in
        // Require would wrap around and let everything through.
        Require(bytes);
        text_ += bytes;
    }
    // Text being gathered, refused as soon as keeping it would pass the bound.
    void Require(std::size_t bytes) const {
        // Compared by subtraction so that a huge count cannot overflow a sum. With 30 MiB already
        // charged, 2 MiB more still fits and one byte beyond that is refused.
        if (bytes > kMaxSheetTextBytes - text_) {
            throw EInputError("В листе больше " + std::to_string(kMaxSheetTextBytes >> 20) +
                              " МиБ текста: для ряда по годам это слишком много");
        }
    }

private:
    const std::atomic<bool>* stop_;
    std::uint64_t steps_ = 0;
    std::uint64_t text_ = 0;
};

// The parts of one archive in memory, read within one budget of unpacked bytes.
class Archive {
public:
    Archive(std::string_view bytes, ReadLimits& limits) : limits_(limits) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip neither to copy nor to free the buffer, so the bytes must outlive the
        // Archive.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!zip_) {
                // A successful open takes the source over; after a failed one it is still ours to
                // free.
                zip_source_free(source);
            }
        }
        // Released before the throw below, since the destructor does not run for an object whose
        // constructor throws.
        zip_error_fini(&error);
        if (!zip_) {
            Damaged("архив не читается");
        }
    }
    // Discarding closes the archive without writing anything back. The constructor throws when
    // zip_ is null, so there is a handle here.
    ~Archive() { zip_discard(zip_); }
    // A copy would discard the same handle a second time.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool Has(const char* name) { return zip_name_locate(zip_, name, 0) >= 0; }

    // A part that is not there gives nullopt, while an empty part gives an empty array; callers
    // use the difference to fall back or refuse.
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
        // An honest size is refused before a byte is unpacked: with 60 of the 64 MiB used, a part
        // declaring 5 MiB stops here. The subtraction does not wrap because a reading that takes
        // used_ past the bound ends in a throw.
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
            limits_.Step();
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                zip_fclose(file);
                Damaged(std::string("не распаковывается часть ") + name);
            }
            if (n == 0) {
                break;
            }
            // Counted before the chunk is appended, so the content kept stays within the budget
            // and the overshoot is at most one 64 KiB chunk.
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

    ReadLimits& limits_;
    zip_t* zip_ = nullptr;
    // Grows over the parts read and does not shrink when their contents are dropped, so reading a
    // part twice costs twice.
    std::uint64_t used_ = 0;
};

// A QXmlStreamReader over one part that keeps to the bounds: no document type declaration (the
// entities it could declare multiply text past any budget, and no spreadsheet program writes
// one), no nesting deeper than kMaxSheetXmlDepth, and texts gathered within the text budget.
class PartXml {
public:
    PartXml(const QByteArray& part, std::string name, ReadLimits& limits)
        : xml_(part), name_(std::move(name)), limits_(limits) {}

    // The next token; false at the end of the part or at an error, which Finish reports.
    bool Next() {
        // Also true after an error, so once an inner loop has stopped on broken XML the outer loop
        // stops too and reaches Finish.
        if (xml_.atEnd()) {
            return false;
        }
        limits_.Step();
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement:
            // After a start token depth_ counts that element as well; after its end token it is
            // back to the parent's depth. Text and Skip find the end of their element by this.
            if (++depth_ > kMaxSheetXmlDepth) {
                Damaged("в части " + name_ + " элементы вложены глубже " +
                        std::to_string(kMaxSheetXmlDepth) + " уровней");
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth_;
            break;
        case QXmlStreamReader::DTD:
            Damaged("в части " + name_ + " есть объявление DTD, какого в книгах не бывает");
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
        return true;
    }

    // The text of the element just started, its children's included; the element is read to its
    // end.
    QString Text() {
        QString text;
        // For a <t> at depth 5 a child raises depth_ to 6 and </t> lowers it to 4, which ends the
        // loop. The reader is then on </t>, so the caller's next token is the one after it and the
        // caller does not see that end tag.
        const int depth = depth_;
        while (Next() && depth_ >= depth) {
            if (xml_.isCharacters()) {
                // The size here is in UTF-16 units, which is never more than the UTF-8 bytes
                // charged later, so this early check refuses nothing that the exact charge would
                // accept.
                limits_.Require(static_cast<std::size_t>(text.size() + xml_.text().size()));
                text += xml_.text();
            }
        }
        return text;
    }

    // Reads past the end of the element just started.
    void Skip() {
        const int depth = depth_;
        // Depth is tested before Next, so the loop stops on the element's own end tag and does not
        // take the token after it. A caller that counts depth itself must allow for the end tag
        // consumed here.
        while (depth_ >= depth && Next()) {
        }
    }

    // Throws for a part that is not well-formed XML.
    void Finish() const {
        if (!xml_.hasError()) {
            return;
        }
        const std::string where =
            "в части " + name_ + ", в строке " + std::to_string(xml_.lineNumber());
        // Only the kind of error and the line are taken from Qt. Its own error text is in English,
        // and messages here must stay in Russian.
        Damaged(xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError
                    ? "часть " + name_ + " обрывается на строке " +
                          std::to_string(xml_.lineNumber())
                    : where + ", нарушена разметка XML");
    }

    // The reference follows the reader: after each Next it shows the new token, so callers may
    // bind it once before their loop.
    const QXmlStreamReader& Reader() const { return xml_; }
    ReadLimits& Limits() { return limits_; }

private:
    QXmlStreamReader xml_;
    std::string name_;
    ReadLimits& limits_;
    int depth_ = 0;
};

// Rows of cells in sheet order, bounded in the cells they hold.
class GridBuilder {
public:
    explicit GridBuilder(ReadLimits& limits) : limits_(limits) {}

    void Put(std::uint64_t row, std::uint32_t column, std::string text) {
        limits_.Step();
        limits_.Charge(text.size());
        // Only the last row is compared, so the cells of one row must come together. A row without
        // cells gets no entry; its absence shows in the gap between the numbers in lines.
        if (grid_.rows.empty() || grid_.lines.back() != row) {
            grid_.rows.emplace_back();
            grid_.lines.push_back(row);
        }
        auto& cells = grid_.rows.back();
        // A column already present is overwritten. The cell count stays as it was, but both texts
        // have been charged.
        if (column < cells.size()) {
            cells[column] = std::move(text);
            return;
        }
        // Counted before the resize, so a wide gap is refused before memory is taken for it. With
        // 3 cells held and column 5, it counts 3: empty cells for columns 3 and 4, then the text.
        Count(column + 1 - cells.size());
        cells.resize(column);
        cells.push_back(std::move(text));
    }

    // Moves the grid out, so it is for one call, after the last Put.
    CellGrid Take() { return std::move(grid_); }

private:
    void Count(std::size_t cells) {
        count_ += cells;
        if (count_ > kMaxSeriesCells) {
            throw EInputError("В листе больше миллиона ячеек: для ряда по годам это слишком много");
        }
    }

    ReadLimits& limits_;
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
    // A missing attribute looks the same as an empty one. Callers depend on this: an empty view
    // fails to parse as a number and their defaults apply.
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
    // The whole text must be a number in range, or it is kept as written: "12abc" stops early,
    // "1e999" overflows, and an empty text stays empty. from_chars takes a point as the decimal
    // mark whatever the locale.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return text;
    }
    return NumberText(number);
}

// "BC12" -> column 54 (0-based) and row 12; false for a reference that is not one.
bool ParseReference(QStringView reference, std::uint32_t& column, std::uint64_t& row) {
    std::uint32_t letters = 0;
    std::size_t i = 0;
    column = 0;
    while (i < static_cast<std::size_t>(reference.size()) && reference[i] >= u'A' &&
           reference[i] <= u'Z') {
        // Letters are base-26 digits from A = 1, with no zero. For "BC": 2 * 26 + 3 = 55, which
        // the decrement after the loop makes 54.
        column = column * 26 + static_cast<std::uint32_t>(reference[i].unicode() - u'A' + 1);
        // Tested at each letter, so a long run of them cannot overflow the 32-bit column. XFD
        // gives 16384 and passes; XFE does not.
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
    // "BC" fails for want of digits and "A0" because rows count from 1. The outputs may have
    // changed even when the result is false.
    return ok && row > 0;
}

std::vector<std::string> SharedStrings(Archive& archive, ReadLimits& limits) {
    std::vector<std::string> strings;
    const char* name = "xl/sharedStrings.xml";
    const std::optional<QByteArray> part = archive.Read(name);
    if (!part) {
        // A book without shared strings is valid; a cell that refers to one is then refused by the
        // index check in ReadXlsx.
        return strings;
    }
    PartXml xml(*part, name, limits);
    std::string current;
    bool inItem = false;
    // An rPh element holds the phonetic reading of the text beside it. Its <t> must not be joined
    // to the string itself.
    int phonetic = 0;
    while (xml.Next()) {
        const QXmlStreamReader& token = xml.Reader();
        if (token.isStartElement()) {
            if (token.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (token.name() == u"rPh") {
                ++phonetic;
            } else if (token.name() == u"t" && inItem && phonetic == 0) {
                // Formatted text is split into runs, each with its own <t>: "20" and "24" within
                // one <si> make "2024". Text bounds a single run, so the joined string is checked
                // again below.
                current += xml.Text().toStdString();
                limits.Require(current.size());
            }
        } else if (token.isEndElement()) {
            if (token.name() == u"si") {
                inItem = false;
                if (strings.size() >= kMaxSeriesCells) {
                    throw EInputError("В книге больше миллиона строк текста: для ряда по годам это "
                                      "слишком много");
                }
                // The table is kept while the sheet is read, so its text counts as well.
                limits.Charge(current.size());
                // Empty strings are stored too: cells refer to strings by position, and leaving
                // one out would shift those after it.
                strings.push_back(current);
            } else if (token.name() == u"rPh") {
                --phonetic;
            }
        }
    }
    xml.Finish();
    return strings;
}

// The part of the workbook's first sheet, found through the workbook and its relationships.
QString FirstSheetPart(Archive& archive, ReadLimits& limits) {
    // The usual name of the first sheet, used when the workbook or its relationships are absent or
    // do not lead to a part. Broken markup met in either also ends here instead of throwing.
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> workbook = archive.Read("xl/workbook.xml");
    const std::optional<QByteArray> rels = archive.Read("xl/_rels/workbook.xml.rels");
    if (!workbook || !rels) {
        return fallback;
    }
    QString id;
    PartXml xml(*workbook, "xl/workbook.xml", limits);
    while (id.isEmpty() && xml.Next()) {
        const QXmlStreamReader& token = xml.Reader();
        if (token.isStartElement() && token.name() == u"sheet") {
            for (const QXmlStreamAttribute& attribute : token.attributes()) {
                // The local name matches r:id whatever its prefix and passes over sheetId: for
                // sheetId="1" r:id="rId1" the result is "rId1".
                if (attribute.name() == u"id") {
                    id = attribute.value().toString();
                }
            }
        }
    }
    if (id.isEmpty()) {
        return fallback;
    }
    PartXml relations(*rels, "xl/_rels/workbook.xml.rels", limits);
    while (relations.Next()) {
        const QXmlStreamReader& token = relations.Reader();
        if (token.isStartElement() && token.name() == u"Relationship" &&
            token.attributes().value(QLatin1String("Id")) == id) {
            QString target = token.attributes().value(QLatin1String("Target")).toString();
            // Names in the archive have no leading slash, so "/xl/worksheets/sheet1.xml" only
            // loses it. Other targets are relative to the workbook's folder:
            // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
            if (target.startsWith(u'/')) {
                return target.mid(1);
            }
            return QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

CellGrid ReadXlsx(Archive& archive, ReadLimits& limits) {
    // Read first because cells hold only indexes into this table. A shared string is charged once
    // here and again for each cell that uses it.
    const std::vector<std::string> strings = SharedStrings(archive, limits);
    const std::string partName = FirstSheetPart(archive, limits).toStdString();
    const std::optional<QByteArray> part = archive.Read(partName.c_str());
    if (!part) {
        Damaged("в книге нет листа");
    }
    GridBuilder grid(limits);
    PartXml xml(*part, partName, limits);
    const QXmlStreamReader& token = xml.Reader();
    std::uint64_t row = 0;
    std::uint32_t nextColumn = 0;
    while (xml.Next()) {
        if (!token.isStartElement()) {
            continue;
        }
        if (token.name() == u"row") {
            bool ok = false;
            const std::uint64_t number = Attribute(token, QLatin1StringView("r")).toULongLong(&ok);
            // A number is taken only if it moves forward; a missing, repeated or smaller one means
            // the next row. Rows marked 3, unmarked and 2 become 3, 4 and 5, so two row elements
            // do not merge in GridBuilder.
            row = ok && number > row ? number : row + 1;
            nextColumn = 0;
            continue;
        }
        if (token.name() != u"c") {
            continue;
        }
        // The reference gives the column; the row is the enclosing row's.
        std::uint32_t column = nextColumn;
        std::uint64_t referencedRow = 0;
        const QStringView reference = Attribute(token, QLatin1StringView("r"));
        if (!reference.isEmpty() && !ParseReference(reference, column, referencedRow)) {
            Damaged("неверная ссылка на ячейку");
        }
        nextColumn = column + 1;
        // ParseReference already bounds cells with a reference; this catches one without a
        // reference that follows the last column.
        if (nextColumn > kMaxColumns) {
            Damaged("в строке больше 16384 ячеек");
        }
        // Copied, because the view belongs to the current token and the loop below reads past it.
        const QString type = Attribute(token, QLatin1StringView("t")).toString();
        QString value;
        bool hasValue = false;
        // The cell's value: <v>, or <is> with its <t> runs for an inline string.
        while (xml.Next()) {
            // Text has already consumed the ends of <v> and <t>, so the loop goes on to </c>. A
            // formula's text in <f> is passed over, leaving its stored result from <v>.
            if (token.isEndElement() && token.name() == u"c") {
                break;
            }
            if (token.isStartElement() && token.name() == u"v") {
                value = xml.Text();
                hasValue = true;
            } else if (token.isStartElement() && token.name() == u"t") {
                value += xml.Text();
                limits.Require(static_cast<std::size_t>(value.size()));
                hasValue = true;
            }
        }
        // A cell with formatting alone is not put. If a filled cell follows in the row,
        // GridBuilder fills the gap with an empty text.
        if (!hasValue) {
            continue;
        }
        std::string text;
        if (type == u"s") {
            bool ok = false;
            const qulonglong index = value.trimmed().toULongLong(&ok);
            // The index counts from 0, so a table of 3 strings accepts 0 to 2. An empty <v> fails
            // to parse and is refused here as well.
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
    xml.Finish();
    return grid.Take();
}

// The text of an ODS cell: its paragraphs, one a line, with <text:s/> spaces and tabs.
QString OdsCellText(PartXml& xml) {
    const QXmlStreamReader& token = xml.Reader();
    QString text;
    int paragraphs = 0;
    // The cell's start tag is already read, so counting begins at 1 and the loop ends on the
    // cell's own end tag. ReadOds needs the reader left there.
    int depth = 1;
    while (depth > 0 && xml.Next()) {
        if (token.isStartElement()) {
            ++depth;
            if (token.name() == u"p" || token.name() == u"h") {
                // The break goes before each paragraph but the first, so "a" and "b" give "a\nb"
                // with none at the end.
                if (paragraphs++ > 0) {
                    text += u'\n';
                }
            } else if (token.name() == u"s") {
                bool ok = false;
                const int count = Attribute(token, QLatin1StringView("c")).toInt(&ok);
                // A missing count means one space. The clamp keeps a huge count from making a huge
                // string before the check at the end of the loop.
                text += QString(ok ? std::clamp(count, 1, 1000) : 1, u' ');
            } else if (token.name() == u"tab") {
                text += u'\t';
            } else if (token.name() == u"line-break") {
                text += u'\n';
            } else if (token.name() == u"annotation") {
                // A note attached to the cell is not its text. Skip consumes the closing tag, so
                // the step into the annotation is taken back here; otherwise the loop would run on
                // past the end of the cell.
                xml.Skip();
                --depth;
            }
        } else if (token.isEndElement()) {
            --depth;
        } else if (token.isCharacters() && paragraphs > 0) {
            text += token.text();
        }
        xml.Limits().Require(static_cast<std::size_t>(text.size()));
    }
    return text;
}

std::uint64_t Repeat(const QXmlStreamReader& xml, const char* attribute) {
    bool ok = false;
    const qulonglong count = Attribute(xml, QLatin1StringView(attribute)).toULongLong(&ok);
    // A missing, zero or malformed count means the row or cell stands once.
    return ok && count > 0 ? count : 1;
}

CellGrid ReadOds(Archive& archive, ReadLimits& limits) {
    const std::optional<QByteArray> part = archive.Read("content.xml");
    if (!part) {
        Damaged("в книге нет содержимого");
    }
    GridBuilder grid(limits);
    PartXml xml(*part, "content.xml", limits);
    const QXmlStreamReader& token = xml.Reader();
    int tables = 0;
    std::uint64_t row = 0;
    while (xml.Next()) {
        // The first sheet is complete, so the rest of the part is neither parsed nor checked for
        // errors.
        if (token.isEndElement() && token.name() == u"table" && tables == 1) {
            break;
        }
        if (!token.isStartElement()) {
            continue;
        }
        if (token.name() == u"table") {
            if (++tables > 1) {
                xml.Skip();
            }
            continue;
        }
        if (tables != 1 || token.name() != u"table-row") {
            continue;
        }
        const std::uint64_t rowRepeat = Repeat(token, "number-rows-repeated");
        // Runs of equal cells in this row, each text kept once however often it repeats; empty
        // ones are only counted until a filled one follows, since files end rows and sheets with
        // huge repeated runs of nothing.
        struct Run {
            std::uint32_t column;
            std::uint32_t count;
            std::string text;
        };
        std::vector<Run> runs;
        std::uint64_t column = 0;
        while (xml.Next()) {
            if (token.isEndElement() && token.name() == u"table-row") {
                break;
            }
            if (!token.isStartElement()) {
                continue;
            }
            // A covered cell lies under a merged one but still takes up a column; skipping it
            // would shift the cells after it to the left.
            if (token.name() != u"table-cell" && token.name() != u"covered-table-cell") {
                xml.Skip();
                continue;
            }
            const std::uint64_t repeat = Repeat(token, "number-columns-repeated");
            const QString type = Attribute(token, QLatin1StringView("value-type")).toString();
            QString value;
            // The attribute holds the exact value where the paragraph shows it formatted: 0.125
            // may be displayed as "12,5%".
            if (type == u"float" || type == u"percentage" || type == u"currency") {
                value = QString::fromStdString(
                    NumberCellText(Attribute(token, QLatin1StringView("value"))));
            } else if (type == u"date") {
                value = Attribute(token, QLatin1StringView("date-value")).toString();
            } else if (type == u"time") {
                value = Attribute(token, QLatin1StringView("time-value")).toString();
            } else if (type == u"boolean") {
                value = Attribute(token, QLatin1StringView("boolean-value")).toString();
            }
            // Called even when the value is known, because it also moves the reader to the end of
            // the cell. The displayed text serves for strings and for typed cells without a value.
            const QString text = OdsCellText(xml);
            if (value.isEmpty()) {
                value = text;
            }
            // An empty run only moves the column on, so one that pads the row to the sheet's edge
            // is not refused. After 3 filled cells and 10 empty ones the next text is at column
            // 13.
            if (!value.isEmpty()) {
                if (column + repeat > kMaxColumns) {
                    Damaged("в строке больше 16384 ячеек");
                }
                runs.push_back({static_cast<std::uint32_t>(column),
                                static_cast<std::uint32_t>(repeat), value.toStdString()});
            }
            column += repeat;
        }
        // Empty rows cost nothing but still count: after row 4, a million of them put the next row
        // at 1000005.
        if (runs.empty()) {
            row += rowRepeat;
            continue;
        }
        // Each copy is charged as it is put, so a long text repeated far stops early.
        for (std::uint64_t i = 0; i < rowRepeat; ++i) {
            // Advanced before the cells are put, so sheet rows count from 1: with row at 4 and a
            // repeat of 3, the copies are rows 5, 6 and 7.
            ++row;
            for (const Run& run : runs) {
                for (std::uint32_t k = 0; k < run.count; ++k) {
                    grid.Put(row, run.column + k, run.text);
                }
            }
        }
    }
    // Broken XML inside a row ends the inner loop early, and cells read so far may already be in
    // the grid. The throw here keeps such a partial grid from being returned.
    xml.Finish();
    return grid.Take();
}

} // namespace

bool IsZipArchive(std::string_view bytes) {
    // The signatures of a zip's first entry and of an archive with no entries. Only the start is
    // compared, so a zip with other bytes before it does not count.
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06");
}

CellGrid ReadFirstSheet(std::string_view bytes, const std::atomic<bool>* stop) {
    if (!IsZipArchive(bytes)) {
        throw EInputError("Файл не похож на книгу XLSX или ODS");
    }
    // Declared before the archive, which keeps a reference to it.
    ReadLimits limits(stop);
    Archive archive(bytes, limits);
    if (const std::optional<QByteArray> mimetype = archive.Read("mimetype")) {
        // OpenDocument files name their type in this part. Comparing the beginning also accepts
        // the template type, which adds "-template".
        if (mimetype->startsWith("application/vnd.oasis.opendocument.spreadsheet")) {
            return ReadOds(archive, limits);
        }
        // Refused here because other OpenDocument files, such as text documents, have a
        // content.xml too and would otherwise reach the ODS reader.
        throw EInputError("Файл не похож на книгу XLSX или ODS: это другой документ");
    }
    if (archive.Has("xl/workbook.xml")) {
        return ReadXlsx(archive, limits);
    }
    // Reached only without a mimetype part, so an ODS archive that lost it is still read.
    if (archive.Has("content.xml")) {
        return ReadOds(archive, limits);
    }
    throw EInputError("Файл не похож на книгу XLSX или ODS: в архиве нет листа");
}

} // namespace trevian::exchange
