#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>

#include "ResultsTable.h"

class QPagedPaintDevice;
class QTextDocument;

namespace trevian {

class TChart;

inline constexpr char ReportTitle[] = "Анализ многолетней динамики заболеваемости";

// The printable report of a history of runs: titled and dated, each run's period, its values and
// results table, equation, growth figures and conclusions (or its error), its statistics and
// forecast, then the chart as vector graphics, drawn for black-and-white print, with each
// forecast and its prediction interval after the run's last year. Laid out for A4 portrait.
class ResultsReport {
public:
    ResultsReport(const results::ResultsTable& table, const TChart& chart, QDate date);
    ~ResultsReport();

    const QTextDocument& Document() const { return *document_; }
    // Every page onto a PDF writer or a printer, with the page numbers at the foot.
    void Print(QPagedPaintDevice& device) const;
    QByteArray Pdf() const;

private:
    // The window's chart with the forecasts drawn after each run's last year; none when there is
    // no forecast to draw, and the window's chart is drawn as it is.
    std::unique_ptr<TChart> forecastChart_;
    std::unique_ptr<QTextDocument> document_;
    std::unique_ptr<QObject> chartObject_;
};

} // namespace trevian
