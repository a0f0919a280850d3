#include "resultsout/ResultsReport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "analysis/StatisticsText.h"
#include "chart/Chart.h"
#include "chart/ChartExport.h"

namespace trevian {

namespace {

constexpr int ChartObjectType = QTextFormat::UserObject + 1;
// Which of the report's charts an object draws.
constexpr int ChartIndexProperty = QTextFormat::UserProperty + 1;

// A run's chart inside the document: as wide as the text, drawn by the chart's painting code
// onto whatever the document is drawn on, so that a PDF gets vector graphics.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ChartObject(const std::vector<std::unique_ptr<TChart>>& charts) : charts_(charts) {}

    QSizeF intrinsicSize(QTextDocument* document, int /*position*/,
                         const QTextFormat& format) override {
        const TChart& chart_ = Chart(format);
        // When printing, the page size is in the printer's pixels and the root frame's margins
        // are lengths at 96 dpi that the layout scales to the printer, as it does here.
        const QTextFrameFormat frame = document->rootFrame()->frameFormat();
        const QPaintDevice* device = document->documentLayout()->paintDevice();
        const double toDevice = device != nullptr ? device->logicalDpiX() / 96.0 : 1.0;
        double width =
            document->pageSize().width() > 0 ? document->pageSize().width() : document->textWidth();
        width -= (frame.leftMargin() + frame.rightMargin() + 2 * frame.padding() +
                  2 * frame.border() + 2) *
                 toDevice;
        if (width <= 0) {
            width = chart_.width();
        }
        return {width, width * chart_.height() / std::max(chart_.width(), 1)};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* /*document*/,
                    int /*position*/, const QTextFormat& format) override {
        DrawChart(*painter, Chart(format), rect, ChartInk::ForPrint);
    }

private:
    const TChart& Chart(const QTextFormat& format) const {
        return *charts_.at(static_cast<std::size_t>(format.property(ChartIndexProperty).toInt()));
    }

    const std::vector<std::unique_ptr<TChart>>& charts_;
};

constexpr char EnteredHeader[] = "Введено";
constexpr char StoredHeader[] = "Заболеваемость (хранимое значение)";
constexpr char StoredNote[] =
    "«Введено» — значение, как его ввели; «хранимое значение» — то же число в той точности, "
    "в которой программа хранит его и ведёт расчёт.";

QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString Cell(const results::ResultCell& cell, bool header = false) {
    const char* tag = header ? "th" : "td";
    return QStringLiteral("<%1%2>%3</%1>")
        .arg(QLatin1String(tag), cell.number ? QStringLiteral(" align=\"right\"") : QString(),
             Escaped(cell.text));
}

// A label and its cells a row, a cell a line.
QString ItemsHtml(std::span<const results::ResultItem> items) {
    QString html = QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\">");
    for (const results::ResultItem& item : items) {
        QStringList texts;
        for (const results::ResultCell& cell : item.cells) {
            texts << Escaped(cell.text);
        }
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(Escaped(item.label), texts.join(QStringLiteral("<br>")));
    }
    return html + QStringLiteral("</table>");
}

// A line for each test, so that the block stays short, an interval's two ends joined as the
// statistics window joins them, and the closing sentence on a line of its own.
QString StatisticsHtml(std::span<const results::ResultItem> items) {
    static const QStringList opening = [] {
        const TrendStatistics none;
        QStringList labels;
        for (const StatisticsLine& line : StatisticsLines(none)) {
            if (line.opensTest) {
                labels << QString::fromUtf8(line.label.data(), std::ssize(line.label));
            }
        }
        return labels;
    }();
    QStringList lines;
    bool alone = false;
    for (const results::ResultItem& item : items) {
        QStringList texts;
        for (const results::ResultCell& cell : item.cells) {
            texts << Escaped(cell.text);
        }
        const QString figure =
            QStringLiteral("<span style=\"white-space: nowrap\"><b>%1</b> %2</span>")
                .arg(Escaped(item.label), texts.join(u'…'));
        // Words (how a p was found) make a line of their own: beside figures they would make it
        // too long for the page, and it would break inside a label.
        const bool words = !item.cells.empty() && !item.cells.front().number;
        if (lines.isEmpty() || opening.contains(QString::fromStdString(item.label)) ||
            &item == &items.back() || words || alone) {
            lines << figure;
        } else {
            lines.back() += QStringLiteral("&nbsp;&nbsp;&nbsp; ") + figure;
        }
        alone = words;
    }
    return QStringLiteral("<p style=\"margin: 0\">") +
           lines.join(QStringLiteral("</p><p style=\"margin: 0\">")) + QStringLiteral("</p>");
}

// A line a year: the value and, in parentheses, the ends of its prediction interval or why it
// has none.
QString ForecastHtml(std::span<const results::ResultItem> items) {
    QStringList lines;
    for (const results::ResultItem& item : items) {
        QString line = QStringLiteral("<b>%1</b>").arg(Escaped(item.label));
        if (!item.cells.empty()) {
            line += u' ' + Escaped(item.cells[0].text);
        }
        if (item.cells.size() == 3) {
            line += QStringLiteral(" (95% ИП %1…%2)")
                        .arg(Escaped(item.cells[1].text), Escaped(item.cells[2].text));
        } else if (item.cells.size() == 2) {
            line += QStringLiteral(", 95% ИП %1").arg(Escaped(item.cells[1].text));
        }
        lines << line;
    }
    return QStringLiteral("<p style=\"margin: 0\">") +
           lines.join(QStringLiteral("</p><p style=\"margin: 0\">")) + QStringLiteral("</p>");
}

// The figures of a run, up to its statistics. The stored value is the float the analysis
// computes with, and prints as such (90.0999984741211); the entered text stands beside it, so that
// a reader sees what was typed.
QString FiguresHtml(const results::RunTable& run) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(Escaped(run.title));
    if (!run.years.empty()) {
        html += QStringLiteral(
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
        for (std::size_t k = 0; k < results::YearColumnTitles.size(); ++k) {
            if (k == 1) {
                html += QStringLiteral("<th>%1</th><th>%2</th>")
                            .arg(QString::fromUtf8(EnteredHeader), QString::fromUtf8(StoredHeader));
                continue;
            }
            html += QStringLiteral("<th>%1</th>")
                        .arg(Escaped(std::string(results::YearColumnTitles[k])));
        }
        html += QStringLiteral("</tr></thead>");
        for (std::size_t y = 0; y < run.years.size(); ++y) {
            const results::YearRow& row = run.years[y];
            html += QStringLiteral("<tr>");
            for (std::size_t k = 0; k < row.size(); ++k) {
                if (k == 1) {
                    const std::string entered = y < run.entered.size() ? run.entered[y] : "";
                    html += QStringLiteral("<td align=\"right\">%1</td>").arg(Escaped(entered));
                }
                html += Cell(row[k]);
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table><p style=\"margin: 0\"><small>%1</small></p>")
                    .arg(QString::fromUtf8(StoredNote));
    }
    const auto statistics = run.items.begin() + static_cast<std::ptrdiff_t>(run.statisticsFrom);
    if (run.items.begin() != statistics) {
        html += QStringLiteral("<p></p>") + ItemsHtml({run.items.begin(), statistics});
    }
    return html;
}

// After the run's last year, four more places on its own chart with the forecast of the line and
// the two ends of its prediction interval, three series of their own; nothing when the run has no
// forecast. The other series have no value there, the forecast's none on the run's years.
void AddForecast(TChart& chart, const results::RunTable& run) {
    if (chart.SeriesCount() == 0 || run.years.empty() || !run.years.back()[0].number) {
        return;
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The forecast of the line, the first four items of the forecast.
    const auto first = run.items.begin() + static_cast<std::ptrdiff_t>(run.forecastFrom);
    const std::ptrdiff_t years = std::min<std::ptrdiff_t>(ForecastYears, run.items.end() - first);
    std::vector<std::array<double, 3>> ahead;
    bool anyForecast = false;
    for (std::ptrdiff_t k = 0; k < years; ++k) {
        const results::ResultItem& item = first[k];
        std::array<double, 3> figures{none, none, none};
        for (std::size_t c = 0; c < figures.size() && c < item.cells.size(); ++c) {
            figures[c] = item.cells[c].number.value_or(none);
        }
        anyForecast = anyForecast || std::isfinite(figures[0]);
        ahead.push_back(figures);
    }
    if (!anyForecast) {
        return;
    }
    std::vector<TLineSeries*> drawn;
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        drawn.push_back(chart.Series(k));
    }
    const TLineSeries& base = *drawn.front();
    const std::array<std::pair<const char*, QColor>, 3> forecastDesign = {{
        {"прогноз", QColor(Qt::darkMagenta)},
        {"95% ИП, нижняя граница", QColor(Qt::darkGray)},
        {"95% ИП, верхняя граница", QColor(Qt::darkGray)},
    }};
    std::array<TLineSeries*, 3> forecast{};
    for (std::size_t k = 0; k < forecast.size(); ++k) {
        forecast[k] =
            chart.AddSeries(QString::fromUtf8(forecastDesign[k].first), forecastDesign[k].second);
        for (int point = 0; point < base.Count(); ++point) {
            forecast[k]->AddAt(base.XValue(point), none, base.Label(point),
                               forecast[k]->SeriesColour());
        }
    }
    const int lastYear = static_cast<int>(*run.years.back()[0].number);
    for (std::size_t k = 0; k < ahead.size(); ++k) {
        const int year = lastYear + 1 + static_cast<int>(k);
        const QString label = QString::number(year);
        for (TLineSeries* series : drawn) {
            series->AddAt(year, none, label, series->SeriesColour());
        }
        for (std::size_t c = 0; c < forecast.size(); ++c) {
            forecast[c]->AddAt(year, ahead[k][c], label, forecast[c]->SeriesColour());
        }
    }
}

} // namespace

ResultsReport::ResultsReport(const results::ResultsTable& table, const TChart& chart, QDate date)
    : document_(std::make_unique<QTextDocument>()),
      chartObject_(std::make_unique<ChartObject>(runCharts_)) {
    QFont font = chart.font();
    font.setPointSizeF(10);
    document_->setDefaultFont(font);
    document_->setMetaInformation(QTextDocument::DocumentTitle, QString::fromUtf8(ReportTitle));
    document_->documentLayout()->registerHandler(ChartObjectType, chartObject_.get());

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QTextCursor cursor(document_.get());
    cursor.insertHtml(QStringLiteral("<h1>%1</h1><p>Составлен %2 программой «Тревиан v 1.0». "
                                     "Анализов: %3.</p>")
                          .arg(QString::fromUtf8(ReportTitle),
                               russian.toString(date, QStringLiteral("d MMMM yyyy 'г.'")))
                          .arg(table.runs.size()));
    for (const results::RunTable& run : table.runs) {
        cursor.insertBlock();
        cursor.insertHtml(FiguresHtml(run));
        const auto statistics = run.items.begin() + static_cast<std::ptrdiff_t>(run.statisticsFrom);
        const auto forecast = run.items.begin() + static_cast<std::ptrdiff_t>(run.forecastFrom);
        if (statistics != run.items.end()) {
            // The forecast goes with the statistics it comes from, on the same page.
            QString html;
            if (statistics != forecast) {
                html += QStringLiteral("<h3>Статистика тенденции</h3>") +
                        StatisticsHtml({statistics, forecast});
            }
            if (forecast != run.items.end()) {
                html +=
                    QStringLiteral("<h3>Прогноз</h3>") + ForecastHtml({forecast, run.items.end()});
            }
            cursor.insertBlock();
            const int first = cursor.position();
            cursor.insertHtml(html);
            keepTogether_.emplace_back(first, cursor.position());
        }
        // The run's own chart, after its figures, with its heading on the same page.
        const int part = chart.PartOfKey(run.number);
        if (part < 0) {
            continue;
        }
        const auto [first, last] =
            chart.SeriesCount() > 0 ? chart.Series(0)->PartPoints(part) : std::pair{0, -1};
        if (first > last) {
            continue;
        }
        runCharts_.push_back(PartChart(chart, part));
        AddForecast(*runCharts_.back(), run);
        cursor.insertBlock();
        const int heading = cursor.position();
        cursor.insertHtml(QStringLiteral("<h3>График: %1</h3>").arg(Escaped(run.title)));
        cursor.insertBlock();
        QTextCharFormat chartFormat;
        chartFormat.setObjectType(ChartObjectType);
        chartFormat.setProperty(ChartIndexProperty, static_cast<int>(runCharts_.size() - 1));
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), chartFormat);
        keepTogether_.emplace_back(heading, cursor.position());
    }
}

void ResultsReport::KeepBlocksTogether(double bottomMargin) const {
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    const double pageHeight = document_->pageSize().height();
    // A move shifts the blocks after it, so each is placed once the one before has settled.
    for (const auto& [first, last] : keepTogether_) {
        // The layout is made lazily; the measures below need it whole.
        static_cast<void>(document_->pageCount());
        const QTextBlock start = document_->findBlock(first);
        const QTextBlock end = document_->findBlock(std::max(first, last - 1));
        const double top = layout->blockBoundingRect(start).top();
        // The last line's own place: a line that reaches a page's foot is moved on by itself.
        double bottom = layout->blockBoundingRect(end).bottom();
        if (const QTextLayout* lines = end.layout(); lines != nullptr && lines->lineCount() > 0) {
            const QTextLine line = lines->lineAt(lines->lineCount() - 1);
            bottom = layout->blockBoundingRect(end).top() + line.y() + line.height();
        }
        const int page = static_cast<int>(top / pageHeight);
        const double pageEnd = (page + 1) * pageHeight - bottomMargin;
        if (bottom <= pageEnd || bottom - top > pageHeight - 2 * bottomMargin) {
            continue;
        }
        QTextBlockFormat format = start.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(start).setBlockFormat(format);
    }
}

ResultsReport::~ResultsReport() = default;

void ResultsReport::Print(QPagedPaintDevice& device) const {
    // Laid out on the device's pages, as QTextDocument::print lays out its copy (2 cm margins,
    // given at 96 dpi, which the layout scales), but here, so that the blocks kept together are
    // measured on the very layout that is printed.
    constexpr double Dpi = 96.0;
    const double margin = static_cast<int>(2 / 2.54 * Dpi);
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    layout->setPaintDevice(&device);
    QTextFrameFormat frame = document_->rootFrame()->frameFormat();
    frame.setMargin(margin);
    document_->rootFrame()->setFrameFormat(frame);
    const QSizeF page(device.width(), device.height());
    document_->setPageSize(page);
    KeepBlocksTogether(margin * device.logicalDpiY() / Dpi);

    QPainter painter(&device);
    const double scaleX = device.logicalDpiX() / Dpi;
    const double scaleY = device.logicalDpiY() / Dpi;
    const QFont font(document_->defaultFont(), &device);
    const QPointF numberAt(page.width() - margin * scaleX, page.height() - margin * scaleY +
                                                               QFontMetricsF(font).ascent() +
                                                               5 * device.logicalDpiY() / 72.0);
    for (int index = 0; index < document_->pageCount(); ++index) {
        if (index > 0) {
            device.newPage();
        }
        const QRectF view(0, index * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        // The page's number at its foot, right-aligned to the text, as print() puts it.
        painter.setClipping(false);
        painter.setFont(font);
        const QString number = QString::number(index + 1);
        painter.drawText(QPointF(numberAt.x() - QFontMetricsF(font).horizontalAdvance(number),
                                 numberAt.y() + view.top()),
                         number);
        painter.restore();
    }
}

QByteArray ResultsReport::Pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QStringLiteral("Тревиан v 1.0"));
    pdf.setTitle(QString::fromUtf8(ReportTitle));
    pdf.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    Print(pdf);
    return bytes;
}

} // namespace trevian

#include "ResultsReport.moc"
