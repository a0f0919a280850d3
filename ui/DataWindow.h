#pragma once

#include <QScopeGuard>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "exchange/SeriesTable.h"

#include "ui/FormSurroundings.h"
#include "datatable/SeriesTableModel.h"

class QAction;
class QMimeData;

namespace Ui {
class DataWindow;
}

namespace trevian {

class HelpPage;
class KeptTable;

// The data window, "Данные": the first year and a table of one value a year, typed, pasted,
// dropped or opened from a file, kept between program starts, and analysed through the same run
// as the prompts, each cell answering its prompt.
class DataWindow : public QWidget {
    Q_OBJECT

public:
    struct Links {
        // Runs one analysis in the main window with the prompts answered as given, for the series
        // of that name (empty when unnamed).
        std::function<void(const PromptAnswers&, const std::string& name)> runAnalysis;
    };

    // The table kept in keptPath is loaded here; a damaged one is set aside with a message.
    DataWindow(Links links, const QString& keptPath, QWidget* parent = nullptr);
    ~DataWindow() override;

    void SetDecimalSeparator(DecimalSeparator separator);

    // The handlers, also reached from the main window.
    void AnalyseButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void OpenFile(const QString& path);
    // Pasted or dropped text, written from the row on; a series with years, or any with a row
    // below 0, replaces the table.
    void PasteText(const QString& text, int row);

    // Dropped files open, dropped text is pasted: what both windows accept.
    static bool Accepts(const QMimeData& data);
    void Drop(const QMimeData& data, int row);

    // What reads a file for OpenFile, on a worker thread: ReadSeriesFile, or a test's stand-in.
    // It is to end soon after stop becomes true.
    using FileReader =
        std::function<exchange::SeriesTable(const QString& path, const std::atomic<bool>& stop)>;
    void SetFileReader(FileReader reader);

    // The series' name as the "Название" field has it, without the spaces around it.
    QString SeriesName() const;
    void SetSeriesName(const QString& name);

    SeriesTableModel& Model() { return *model_; }
    // What the status line shows now.
    QString StatusText() const;
    // This window's help page, made on the first F1; null before.
    HelpPage* Help() const { return help_.get(); }
    void ShowHelp();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    template <class Handler>
    QAction* AddAction(const QString& text, const QList<QKeySequence>& keys, QWidget* scope,
                       Handler handler);
    void ShowContextMenu(const QPoint& position);
    QScopeGuard<std::function<void()>> KeysBackHere();
    std::optional<exchange::SeriesTable> ReadOffThread(const QString& path);
    void OpenDroppedFile(const QString& path);
    bool ChooseColumn(exchange::SeriesTable& table);
    void Paste();
    void Copy();
    void InsertRow();
    void AppendRow();
    void RemoveRows();
    void ClearCells();
    void Undo();
    void Redo();
    int CurrentRow() const;
    void SelectRow(int row);
    void TableChanged();
    void SaveKept();
    // Another copy of the program saved its table since this one last read or wrote it: asks
    // which to keep, and puts the other aside.
    void KeepBesideAnotherCopy(const SeriesState& ours, const QString& ourName);
    void ShowStatus();
    void Note(const QString& text);

    std::unique_ptr<Ui::DataWindow> ui;
    Links links_;
    SeriesTableModel* model_;
    std::unique_ptr<KeptTable> keptTable_;
    QList<QAction*> tableActions_;
    QString hover_;
    QString note_;
    bool savePending_ = false;
    FileReader reader_;
    QString reading_; // the file being read, while it is
    // The table as the kept file holds it, so that nothing unchanged is written.
    SeriesState kept_;
    // The name that went with it.
    QString keptName_;
    bool saveFailed_ = false;
    std::unique_ptr<HelpPage> help_;
};

} // namespace trevian
