#include "ResultsReport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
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

#include "Chart.h"
#include "ChartExport.h"

namespace trevian {

namespace {

constexpr int ChartObjectType = QTextFormat::UserObject + 1;

// The chart inside the document: as wide as the text, drawn by the chart's painting code onto
// whatever the document is drawn on, so that a PDF gets vector graphics.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit ChartObject(const TChart& chart) : chart_(chart) {}

    QSizeF intrinsicSize(QTextDocument* document, int /*position*/,
                         const QTextFormat& /*format*/) override {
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
                    int /*position*/, const QTextFormat& /*format*/) override {
        DrawChart(*painter, chart_, rect, ChartInk::ForPrint);
    }

private:
    const TChart& chart_;
};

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
    for (const results::ResultItem& item : items) {
        QStringList texts;
        for (const results::ResultCell& cell : item.cells) {
            texts << Escaped(cell.text);
        }
        const QString figure =
            QStringLiteral("<span style=\"white-space: nowrap\"><b>%1</b> %2</span>")
                .arg(Escaped(item.label), texts.join(u'…'));
        if (lines.isEmpty() || opening.contains(QString::fromStdString(item.label)) ||
            &item == &items.back()) {
            lines << figure;
        } else {
            lines.back() += QStringLiteral("&nbsp;&nbsp;&nbsp; ") + figure;
        }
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

QString RunHtml(const results::RunTable& run) {
    QString html = QStringLiteral("<h2>%1</h2>").arg(Escaped(run.title));
    if (!run.years.empty()) {
        html += QStringLiteral(
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
        for (const std::string_view title : results::YearColumnTitles) {
            html += QStringLiteral("<th>%1</th>").arg(Escaped(std::string(title)));
        }
        html += QStringLiteral("</tr>");
        for (const results::YearRow& row : run.years) {
            html += QStringLiteral("<tr>");
            for (const results::ResultCell& cell : row) {
                html += Cell(cell);
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    const auto statistics = run.items.begin() + static_cast<std::ptrdiff_t>(run.statisticsFrom);
    if (run.items.begin() != statistics) {
        html += QStringLiteral("<p></p>") + ItemsHtml({run.items.begin(), statistics});
    }
    const auto forecast = run.items.begin() + static_cast<std::ptrdiff_t>(run.forecastFrom);
    if (statistics != forecast) {
        html += QStringLiteral("<h3>Статистика тенденции</h3>") +
                StatisticsHtml({statistics, forecast});
    }
    if (forecast != run.items.end()) {
        html += QStringLiteral("<h3>Прогноз</h3>") + ForecastHtml({forecast, run.items.end()});
    }
    return html;
}

// The report's chart: the window's points, and after each run's last year four more places with
// the forecast of the line and the two ends of its prediction interval, three series of their
// own. The window's chart stays as it is. Each run that reached its trend drew its years on the
// chart, in the order of the runs; when the chart's points are not those years (nothing to
// follow them by), or no run has a forecast, there is no report chart of its own.
std::unique_ptr<TChart> ForecastChart(const results::ResultsTable& table, const TChart& chart) {
    const int seriesCount = chart.SeriesCount();
    if (seriesCount == 0) {
        return nullptr;
    }
    const int points = chart.Series(0)->Count();
    auto drawn = std::make_unique<TChart>();
    drawn->setTitle(chart.title());
    drawn->setBackWallColor(chart.backWallColor());
    drawn->setBackWallTransparent(chart.backWallTransparent());
    drawn->setFont(chart.font());
    drawn->resize(chart.size());
    std::vector<TLineSeries*> copies;
    for (int k = 0; k < seriesCount; ++k) {
        copies.push_back(
            drawn->AddSeries(chart.Series(k)->Title(), chart.Series(k)->SeriesColour()));
    }
    const std::array<std::pair<const char*, QColor>, 3> forecastDesign = {{
        {"прогноз", QColor(Qt::darkMagenta)},
        {"95% ИП, нижняя граница", QColor(Qt::darkGray)},
        {"95% ИП, верхняя граница", QColor(Qt::darkGray)},
    }};
    std::array<TLineSeries*, 3> forecast{};
    for (std::size_t k = 0; k < forecast.size(); ++k) {
        forecast[k] =
            drawn->AddSeries(QString::fromUtf8(forecastDesign[k].first), forecastDesign[k].second);
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    const auto place = [&](const std::array<double, 3>& ahead, const QString& label) {
        for (TLineSeries* copy : copies) {
            copy->Add(none, label, copy->SeriesColour());
        }
        for (std::size_t k = 0; k < forecast.size(); ++k) {
            forecast[k]->Add(ahead[k], label, forecast[k]->SeriesColour());
        }
    };
    int point = 0;
    bool anyForecast = false;
    for (const results::RunTable& run : table.runs) {
        // A run drew its years once its trend was computed.
        if (run.years.empty() || !run.years.front()[2].number) {
            continue;
        }
        for (const results::YearRow& year : run.years) {
            if (point >= points || chart.Series(0)->Label(point).toStdString() != year[0].text) {
                return nullptr;
            }
            for (int k = 0; k < seriesCount; ++k) {
                const TLineSeries& series = *chart.Series(k);
                copies[static_cast<std::size_t>(k)]->Add(series.YValue(point), series.Label(point),
                                                         series.PointColour(point));
            }
            for (TLineSeries* series : forecast) {
                series->Add(none, chart.Series(0)->Label(point), series->SeriesColour());
            }
            ++point;
        }
        // The forecast of the line, the first four items of the forecast.
        const auto first = run.items.begin() + static_cast<std::ptrdiff_t>(run.forecastFrom);
        const std::ptrdiff_t years =
            std::min<std::ptrdiff_t>(ForecastYears, run.items.end() - first);
        const int lastYear = static_cast<int>(*run.years.back()[0].number);
        for (std::ptrdiff_t k = 0; k < years; ++k) {
            const results::ResultItem& item = first[k];
            std::array<double, 3> ahead{none, none, none};
            for (std::size_t c = 0; c < ahead.size() && c < item.cells.size(); ++c) {
                ahead[c] = item.cells[c].number.value_or(none);
            }
            anyForecast = anyForecast || std::isfinite(ahead[0]);
            place(ahead, QString::number(lastYear + 1 + k));
        }
    }
    if (point != points || !anyForecast) {
        return nullptr;
    }
    return drawn;
}

} // namespace

ResultsReport::ResultsReport(const results::ResultsTable& table, const TChart& chart, QDate date)
    : forecastChart_(ForecastChart(table, chart)), document_(std::make_unique<QTextDocument>()),
      chartObject_(std::make_unique<ChartObject>(forecastChart_ ? *forecastChart_ : chart)) {
    QFont font = chart.font();
    font.setPointSizeF(10);
    document_->setDefaultFont(font);
    document_->setMetaInformation(QTextDocument::DocumentTitle, QString::fromUtf8(ReportTitle));
    document_->documentLayout()->registerHandler(ChartObjectType, chartObject_.get());

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString html = QStringLiteral("<h1>%1</h1><p>Составлен %2 программой «Тревиан v 1.0». "
                                  "Анализов: %3.</p>")
                       .arg(QString::fromUtf8(ReportTitle),
                            russian.toString(date, QStringLiteral("d MMMM yyyy 'г.'")))
                       .arg(table.runs.size());
    for (const results::RunTable& run : table.runs) {
        html += RunHtml(run);
    }
    html += QStringLiteral("<h2>График</h2>");
    QTextCursor cursor(document_.get());
    cursor.insertHtml(html);
    cursor.insertBlock();
    QTextCharFormat chartFormat;
    chartFormat.setObjectType(ChartObjectType);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), chartFormat);
}

ResultsReport::~ResultsReport() = default;

void ResultsReport::Print(QPagedPaintDevice& device) const {
    document_->print(&device);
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
