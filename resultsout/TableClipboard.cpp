/*
 * Builds two forms of the same table, tab-separated text and an HTML page, and puts both into one
 * QMimeData so that the program pasted into can pick the form it reads. Headers and rows pass
 * through the text and HTML builders separately, in the same order, and nothing is kept between
 * calls. Cells that come with a number differ from plain ones only in the HTML; the tab-separated
 * text is made from their shown text alone.
 */
#include "resultsout/TableClipboard.h"

#include <QMimeData>

#include <string>
#include <string_view>
#include <vector>

#include "exchange/Cell.h"
#include "exchange/CsvWriter.h"

namespace trevian {

namespace {

// The two-argument arg() fills both places in one pass, so a cell whose own text contains "%1" is
// not expanded again. An empty cell still yields its element, which keeps the later columns in
// place.
void AppendHtmlRow(QString& html, const QStringList& cells, const char* tag) {
    html += QStringLiteral("<tr>");
    for (const QString& cell : cells) {
        html += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), cell.toHtmlEscaped());
    }
    html += QStringLiteral("</tr>\n");
}

// The shortest text that reads back to the same double, with ".": what x:num and sdval hold.
// LibreOffice takes sdval only beside sdnum, whose 1033 says the value is written the en-US way.
QString ValueText(double value) {
    return QString::fromStdString(trevian::exchange::ShortestText(value));
}

QString HtmlStart() {
    // The charset is named so that a reader that takes the bytes alone decodes the Cyrillic.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n<table>\n");
}

QString HtmlEnd() {
    return QStringLiteral("</table>\n</body></html>\n");
}

} // namespace

QString TableAsTabSeparated(const QStringList& headers, const std::vector<QStringList>& rows) {
    std::string text;
    std::vector<std::string> texts;
    std::vector<exchange::Cell> cells;
    const auto appendRow = [&](const QStringList& row) {
        texts.clear();
        cells.clear();
        for (const QString& cell : row) {
            texts.push_back(cell.toStdString());
        }
        // The views are taken only once texts is complete: a push_back that reallocates moves the
        // strings, and a view of a short one taken earlier would be left dangling.
        for (const std::string& cell : texts) {
            cells.emplace_back(std::string_view(cell));
        }
        exchange::AppendClipboardRow(text, cells);
    };
    appendRow(headers);
    for (const QStringList& row : rows) {
        appendRow(row);
    }
    return QString::fromStdString(text);
}

QString TableAsHtml(const QStringList& headers, const std::vector<QStringList>& rows) {
    QString html = HtmlStart();
    AppendHtmlRow(html, headers, "th");
    for (const QStringList& row : rows) {
        AppendHtmlRow(html, row, "td");
    }
    return html + HtmlEnd();
}

QString TableAsHtml(const QStringList& headers,
                    const std::vector<std::vector<ClipboardCell>>& rows) {
    QString html = HtmlStart();
    AppendHtmlRow(html, headers, "th");
    for (const std::vector<ClipboardCell>& row : rows) {
        html += QStringLiteral("<tr>");
        for (const ClipboardCell& cell : row) {
            // This tests whether a value is present, not whether it is nonzero, so a cell holding
            // 0 is still written as a number.
            if (cell.value) {
                const QString value = ValueText(*cell.value);
                // %1 appears twice and takes the same text both times: 1.5 shown as "1,5" gives
                // x:num and sdval "1.5" around the visible "1,5".
                html += QStringLiteral(
                            "<td x:num=\"%1\" sdval=\"%1\" sdnum=\"1033;\" align=\"right\">%2</td>")
                            .arg(value, cell.text.toHtmlEscaped());
            } else {
                html += QStringLiteral("<td>%1</td>").arg(cell.text.toHtmlEscaped());
            }
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + HtmlEnd();
}

std::unique_ptr<QMimeData> TableMimeData(const QStringList& headers,
                                         const std::vector<QStringList>& rows) {
    auto data = std::make_unique<QMimeData>();
    data->setText(TableAsTabSeparated(headers, rows));
    data->setHtml(TableAsHtml(headers, rows));
    return data;
}

std::unique_ptr<QMimeData> TableMimeData(const QStringList& headers,
                                         const std::vector<std::vector<ClipboardCell>>& rows) {
    std::vector<QStringList> texts;
    texts.reserve(rows.size());
    for (const std::vector<ClipboardCell>& row : rows) {
        // The reference lasts only until the next emplace_back, so each row is filled before
        // another is added.
        QStringList& cells = texts.emplace_back();
        for (const ClipboardCell& cell : row) {
            cells << cell.text;
        }
    }
    auto data = std::make_unique<QMimeData>();
    data->setText(TableAsTabSeparated(headers, texts));
    data->setHtml(TableAsHtml(headers, rows));
    return data;
}

} // namespace trevian
