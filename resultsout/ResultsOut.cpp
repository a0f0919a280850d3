/*
 * Carries the results, the chart and the report out to the clipboard, files and the printer. The
 * constructor ties each action to a handler; a saving handler asks for a name through AskForFile
 * and passes it to its Save...To method, which produces the content without a dialog. The results
 * are rebuilt from the run history for each export, so nothing here has to be refreshed after a
 * new run. SVG, XLSX and printing go through LoadExportBackends, so the module is loaded only when
 * one of them is first used.
 */
#include "resultsout/ResultsOut.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>

#include "exchange/AtomicFile.h"
#include "exchange/SystemFiles.h"
#include "chart/Chart.h"
#include "chart/ChartExport.h"
#include "platform/Dispatch.h"
#include "resultsout/ExportBackends.h"
#include "results/ResultsFiles.h"
#include "resultsout/ResultsReport.h"
#include "results/ResultsText.h"
#include "resultsout/RunHistory.h"
#include "platform/SaveDialog.h"
#include "platform/UserSettings.h"

namespace trevian {

namespace {

// The length is passed explicitly because PNG and PDF data may contain zero bytes. Commit comes
// last, so an exception from Write leaves before it.
void WriteFile(const std::filesystem::path& target, const QByteArray& bytes) {
    exchange::AtomicFile file(target);
    file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    file.Commit();
}

// As the system names the file: a Russian name has no narrow form on Windows.
std::filesystem::path PathOf(const QString& name) {
    return exchange::files::PathFromUtf8(name.toStdString());
}

// One key serves every save dialog here, so a chart saved to a folder makes the next report start
// there too.
const QString FolderKey = QStringLiteral("exports/folder");

} // namespace

// The window becomes the QObject parent and so deletes this object. The history and the chart are
// kept as references and must stay alive as long as the actions can be triggered.
ResultsOut::ResultsOut(QWidget& window, const RunHistory& history, TChart& chart,
                       DecimalSeparator separator)
    : QObject(&window), window_(window), history_(history), chart_(chart), separator_(separator) {
    copyResults_ =
        AddAction("Копировать результаты", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                  &ResultsOut::CopyResults);
    saveResults_ =
        AddAction("Сохранить результаты…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  &ResultsOut::SaveResults);
    saveReport_ = AddAction("Сохранить отчёт в PDF…", {}, &ResultsOut::SaveReport);
    printReport_ =
        AddAction("Печать отчёта…", QKeySequence(Qt::CTRL | Qt::Key_P), &ResultsOut::PrintReport);
    // A window-wide shortcut works through a widget that holds the action. Holding them in the
    // window keeps the shortcuts independent of whether the chart is visible.
    for (QAction* action : {copyResults_, saveResults_, saveReport_, printReport_}) {
        window_.addAction(action);
    }

    // Ctrl+C copies the image only while the chart has the keyboard.
    copyChart_ = AddAction("Копировать изображение", QKeySequence::Copy, &ResultsOut::CopyChart);
    // Must follow AddAction, which sets the window-wide context. With that context Ctrl+C would
    // compete with the text boxes' own copying.
    copyChart_->setShortcutContext(Qt::WidgetShortcut);
    saveChart_ = AddAction("Сохранить изображение…", {}, &ResultsOut::SaveChart);
    auto* gap = new QAction(&chart_);
    gap->setSeparator(true);
    chart_.addActions(
        {copyChart_, saveChart_, gap, copyResults_, saveResults_, saveReport_, printReport_});
    // Qt builds this menu from the chart's action list, so the order given to addActions is the
    // menu's order.
    chart_.setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The text is UTF-8, and an empty key sequence means no shortcut. The action belongs to this
// object, so menus can show it without owning it.
QAction* ResultsOut::AddAction(const char* text, QKeySequence shortcut,
                               void (ResultsOut::*handler)()) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    Bind(action, &QAction::triggered, this, handler);
    return action;
}

void ResultsOut::AddResultActions(QMenu& menu) const {
    menu.addSeparator();
    menu.addActions({copyResults_, saveResults_, saveReport_, printReport_});
}

void ResultsOut::ExtendContextMenus(std::span<QPlainTextEdit* const> columns) {
    for (QPlainTextEdit* column : columns) {
        column->setContextMenuPolicy(Qt::CustomContextMenu);
        Bind(column, &QWidget::customContextMenuRequested, this, [this, column](QPoint at) {
            // The caller owns the standard menu, and exec blocks until it closes, so it can be
            // deleted at the end of the handler. The result actions survive it, as addActions does
            // not transfer ownership.
            const std::unique_ptr<QMenu> menu(column->createStandardContextMenu(at));
            AddResultActions(*menu);
            // A scroll area reports this position relative to its viewport; mapping from the
            // column itself would shift the menu by the frame.
            menu->exec(column->viewport()->mapToGlobal(at));
        });
    }
}

results::ResultsTable ResultsOut::Table() const {
    return results::BuildResultsTable(history_.Runs(), separator_);
}

void ResultsOut::CopyResults() {
    const results::ResultsTable table = Table();
    auto mime = std::make_unique<QMimeData>();
    // Both formats come from the same table, and the program that pastes picks the one it prefers.
    mime->setText(QString::fromStdString(results::TabSeparatedText(table)));
    mime->setHtml(QString::fromStdString(results::HtmlTable(table)));
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(mime.release());
}

void ResultsOut::CopyChart() {
    QApplication::clipboard()->setImage(ChartImage(chart_, chart_.devicePixelRatioF()));
}

// Returns an empty name on cancel, and callers must then write nothing.
QString ResultsOut::AskForFile(const char* title, const QString& name, const QStringList& filters,
                               const QStringList& suffixes, int* chosenFilter) {
    QSettings settings = UserSettings();
    QString folder = settings.value(FolderKey).toString();
    // A remembered folder may have been deleted or be on a drive that is no longer connected; the
    // dialog then starts in the user's documents.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    const QString chosen =
        AskSaveFileName(&window_, QString::fromUtf8(title), QDir(folder).filePath(name), filters,
                        suffixes, chosenFilter);
    // Cancelling keeps the old folder. Choosing /data/out/a.csv stores /data/out.
    if (!chosen.isEmpty()) {
        settings.setValue(FolderKey, QFileInfo(chosen).absolutePath());
    }
    return chosen;
}

void ResultsOut::SaveResults() {
    const QStringList filters{QStringLiteral("Книга Excel (*.xlsx)"),
                              QStringLiteral("Текст CSV (*.csv)")};
    int filter = 0;
    const QString name =
        AskForFile("Сохранить результаты", QStringLiteral("Результаты.xlsx"), filters,
                   {QStringLiteral("xlsx"), QStringLiteral("csv")}, &filter);
    if (name.isEmpty()) {
        return;
    }
    // A typed .csv ending wins over the chosen type: "table.csv" with the Excel filter (index 0)
    // is still written as CSV.
    const bool csv = filter == 1 || name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    SaveResultsTo(PathOf(name), csv ? ResultsFormat::Csv : ResultsFormat::Xlsx);
}

void ResultsOut::SaveChart() {
    const QStringList filters{
        QStringLiteral("Рисунок PNG (*.png)"),
        QStringLiteral("Рисунок PNG, вдвое крупнее, для печати (*.png)"),
        QStringLiteral("Рисунок PNG, втрое крупнее, для печати (*.png)"),
        QStringLiteral("Векторный рисунок SVG (*.svg)"),
        QStringLiteral("Документ PDF (*.pdf)"),
    };
    int filter = 0;
    const QString name =
        AskForFile("Сохранить изображение", QStringLiteral("График.png"), filters,
                   {QStringLiteral("png"), QStringLiteral("png"), QStringLiteral("png"),
                    QStringLiteral("svg"), QStringLiteral("pdf")},
                   &filter);
    if (name.isEmpty()) {
        return;
    }
    // The filter index is cast straight to ChartFormat, so the filters and suffixes above must
    // keep the order of its enumerators. An index of -1, when the dialog's filter is not in the
    // list, falls back to PNG.
    ChartFormat format = filter >= 0 ? static_cast<ChartFormat>(filter) : ChartFormat::Png;
    // A typed ending overrides the filter, so "plot.SVG" under a PNG filter becomes SVG. A .png
    // ending needs no case, as three filters share it and only the index tells their sizes apart.
    if (name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        format = ChartFormat::Svg;
    } else if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        format = ChartFormat::Pdf;
    }
    SaveChartTo(PathOf(name), format);
}

void ResultsOut::SaveReport() {
    const QString name =
        AskForFile("Сохранить отчёт", QStringLiteral("Отчёт.pdf"),
                   {QStringLiteral("Документ PDF (*.pdf)")}, {QStringLiteral("pdf")}, nullptr);
    if (!name.isEmpty()) {
        SaveReportTo(PathOf(name));
    }
}

void ResultsOut::PrintReport() {
    // The report is built once, before the preview opens, so repeated painting uses the same table
    // and date. The callback holds it by reference, which works because the preview call returns
    // only after closing.
    const ResultsReport report(Table(), chart_, QDate::currentDate());
    LoadExportBackends().PrintWithPreview(&window_, QString::fromUtf8(ReportTitle),
                                          [&](QPagedPaintDevice& printer) {
                                              // Called from inside the preview dialog: nothing may
                                              // throw through its frames.
                                              Dispatch([&] { report.Print(printer); });
                                          });
}

void ResultsOut::ShowReportMenu(QWidget& under) {
    QMenu menu(&window_);
    menu.addActions({saveReport_, printReport_});
    // The point (0, height) is the widget's lower left corner, so the menu drops down below it.
    menu.exec(under.mapToGlobal(QPoint(0, under.height())));
}

void ResultsOut::SaveResultsTo(const std::filesystem::path& target, ResultsFormat format) {
    const results::ResultsTable table = Table();
    if (format == ResultsFormat::Csv) {
        // The separator is needed again here to choose the field separator; the XLSX path takes
        // numbers from the cells instead.
        results::SaveCsv(table, target, separator_);
    } else {
        LoadExportBackends().SaveXlsx(table, target);
    }
}

void ResultsOut::SaveChartTo(const std::filesystem::path& target, ChartFormat format) {
    switch (format) {
    case ChartFormat::Png:
    case ChartFormat::Png2x:
    case ChartFormat::Png3x:
        // The scale comes from the enumerator's value: 0, 1 and 2 give one, two and three times
        // the size. Reordering the PNG formats would change the scale.
        WriteFile(target, ChartPng(chart_, 1 + static_cast<int>(format)));
        break;
    case ChartFormat::Svg: {
        // The export module writes the SVG; the drawing is the screen's, as in the other formats.
        const QSize size = chart_.size();
        // The drawing is finished in memory before WriteFile runs, so a module that fails to load
        // throws before the target is opened.
        WriteFile(target, LoadExportBackends().Svg(
                              size, chart_.logicalDpiX(), chart_.title(), [&](QPainter& painter) {
                                  DrawChart(painter, chart_, QRectF(QPointF(0, 0), QSizeF(size)));
                              }));
        break;
    }
    case ChartFormat::Pdf:
        WriteFile(target, ChartPdf(chart_));
        break;
    }
}

void ResultsOut::SaveReportTo(const std::filesystem::path& target) {
    // The report takes the current history, chart and date at the moment of saving.
    WriteFile(target, ResultsReport(Table(), chart_, QDate::currentDate()).Pdf());
}

} // namespace trevian
