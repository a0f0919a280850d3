#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "results/ResultsTable.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace trevian {

class RunHistory;
class TChart;

// How the results leave the main window: the clipboard, files, the chart as an image and the
// report, all from the run history. Its actions carry the shortcuts and make up the context menus.
class ResultsOut : public QObject {
    Q_OBJECT

public:
    enum class ResultsFormat { Xlsx, Csv };
    enum class ChartFormat { Png, Png2x, Png3x, Svg, Pdf };

    ResultsOut(QWidget& window, const RunHistory& history, TChart& chart,
               DecimalSeparator separator);

    // The separator the figures leave with, from now on.
    void SetDecimalSeparator(DecimalSeparator separator) { separator_ = separator; }

    // Adds the actions below the standard edit actions of the columns' context menus.
    void ExtendContextMenus(std::span<QPlainTextEdit* const> columns);

    results::ResultsTable Table() const;

    void CopyResults();
    void CopyChart();
    // Ask where in a save dialog that remembers its folder, then write.
    void SaveResults();
    void SaveChart();
    void SaveReport();
    void PrintReport();
    // The report's two ways out, under the report button.
    void ShowReportMenu(QWidget& under);

    void SaveResultsTo(const std::filesystem::path& target, ResultsFormat format);
    void SaveChartTo(const std::filesystem::path& target, ChartFormat format);
    void SaveReportTo(const std::filesystem::path& target);

    QAction* CopyResultsAction() const { return copyResults_; }
    QAction* SaveResultsAction() const { return saveResults_; }
    QAction* CopyChartAction() const { return copyChart_; }
    QAction* SaveChartAction() const { return saveChart_; }
    QAction* SaveReportAction() const { return saveReport_; }
    QAction* PrintReportAction() const { return printReport_; }

private:
    QAction* AddAction(const char* text, QKeySequence shortcut, void (ResultsOut::*handler)());
    void AddResultActions(QMenu& menu) const;
    QString AskForFile(const char* title, const QString& name, const QStringList& filters,
                       const QStringList& suffixes, int* chosenFilter);

    QWidget& window_;
    const RunHistory& history_;
    TChart& chart_;
    DecimalSeparator separator_;
    QAction* copyResults_;
    QAction* saveResults_;
    QAction* copyChart_;
    QAction* saveChart_;
    QAction* saveReport_;
    QAction* printReport_;
};

} // namespace trevian
