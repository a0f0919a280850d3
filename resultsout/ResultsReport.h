#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "results/ResultsTable.h"

class QPagedPaintDevice;
class QTextDocument;

namespace trevian {

class TChart;

inline constexpr char ReportTitle[] = "Анализ многолетней динамики заболеваемости";

// The printable report of a history of runs: titled and dated, then for each run its title, its
// values as entered beside the stored ones with the results table (its header on every page),
// equation, growth figures and conclusions (or its error), its statistics and forecast kept on one
// page, and its own chart as vector graphics, drawn for black-and-white print, with the forecast
// and its prediction interval after the run's last year. Laid out for A4 portrait.
class ResultsReport {
public:
    ResultsReport(const results::ResultsTable& table, const TChart& chart, QDate date);
    ~ResultsReport();

    const QTextDocument& Document() const { return *document_; }
    // Every page onto a PDF writer or a printer, with the page numbers at the foot.
    void Print(QPagedPaintDevice& device) const;
    QByteArray Pdf() const;

private:
    // Moves each block that must stay whole and would be cut by a page's end to the next page of
    // the document as laid out for printing.
    void KeepBlocksTogether(double bottomMargin) const;

    std::unique_ptr<QTextDocument> document_;
    std::vector<std::unique_ptr<TChart>> runCharts_;
    std::unique_ptr<QObject> chartObject_;
    // The first and last character of each block to keep on one page.
    std::vector<std::pair<int, int>> keepTogether_;
};

} // namespace trevian
