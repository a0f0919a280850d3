#include "TableClipboard.h"

#include <QMimeData>

namespace {

// A tab or a line break inside a cell would start a new cell or row in the reader.
QString PlainCell(QString text) {
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            c = u' ';
        }
    }
    return text;
}

void AppendHtmlRow(QString& html, const QStringList& cells, const char* tag) {
    html += QStringLiteral("<tr>");
    for (const QString& cell : cells) {
        html += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), cell.toHtmlEscaped());
    }
    html += QStringLiteral("</tr>\n");
}

} // namespace

QString TableAsTabSeparated(const QStringList& headers, const std::vector<QStringList>& rows) {
    QString text;
    const auto appendRow = [&text](const QStringList& cells) {
        for (qsizetype k = 0; k < cells.size(); ++k) {
            text += (k == 0 ? QString() : QStringLiteral("\t")) + PlainCell(cells[k]);
        }
        text += u'\n';
    };
    appendRow(headers);
    for (const QStringList& row : rows) {
        appendRow(row);
    }
    return text;
}

QString TableAsHtml(const QStringList& headers, const std::vector<QStringList>& rows) {
    // The charset is named so that a reader that takes the bytes alone decodes the Cyrillic.
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n<table>\n");
    AppendHtmlRow(html, headers, "th");
    for (const QStringList& row : rows) {
        AppendHtmlRow(html, row, "td");
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    return html;
}

std::unique_ptr<QMimeData> TableMimeData(const QStringList& headers,
                                         const std::vector<QStringList>& rows) {
    auto data = std::make_unique<QMimeData>();
    data->setText(TableAsTabSeparated(headers, rows));
    data->setHtml(TableAsHtml(headers, rows));
    return data;
}
