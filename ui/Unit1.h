#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "analysis/AnalysisRun.h"
#include "ui/FormSurroundings.h"

class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QMouseEvent;

namespace Ui {
class TForm1;
}

namespace trevian {

class DataWindow;
class RunHistory;
class StatisticsWindow;
class TForm2;
class ResultsOut;
class RunLines;
class TMemo;

// The main window: the result columns under their header strip, the chart, the buttons, the
// credit labels and the status bar.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void Button1Click();
    void Button2Click();
    void DataButtonClick();
    void ClearButtonClick();
    void StatisticsButtonClick();
    void HeaderControl1SectionTrack(int section, int width);
    void Label1Click();
    void Label1MouseMove();
    void FormMouseMove();
    void DisplayAppHint();
    void CopyButtonClick();
    void ReportButtonClick();

    // One analysis into the columns and the chart, recorded in the history, with its prompts
    // answered as given: by the real prompts (Button1Click) or by the data table. Errors leave as
    // exceptions for the event dispatch, which shows them.
    // `name` is the series' name, empty when it has none.
    void RunAnalysis(const PromptAnswers& answers, const std::string& name = {});

    // Marks the run of that number (1 for the first) as selected: its ribbon on the chart, its
    // lines in the columns and its row in the statistics window; 0 marks none.
    void SelectRun(int number);
    int SelectedRun() const { return selectedRun_; }

    // The runs shown in the columns, as computed.
    const RunHistory& History() const { return *history_; }
    // Every way the results leave the window.
    ResultsOut& Exports() const { return *resultsOut_; }

    // The help window, made on the first "Справка" and kept until this window goes; null before.
    TForm2* HelpWindow() const { return help_.get(); }
    // What each run gets: the decimal separator of the window's locale and the math error box.
    const RunContext& Context() const { return runContext_; }
    // The statistics window, made on the first "Статистика…" and kept until this window goes;
    // null before.
    StatisticsWindow* Statistics() const { return statistics_.get(); }

    // The data window, created on first use.
    DataWindow& Data();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool HasResults() const;
    // The result columns Memo1 to Memo7, under header sections 0 to 6.
    std::array<TMemo*, ResultTargetCount> Columns() const;
    // The parts of the results out that follow the columns and the chart.
    void SetUpResultsOut();
    QString ChartPointText(int part, int index) const;
    // Gives the run's ribbon on the chart the run's title and name.
    void NameChartPart(int number);
    void HistoryChanged();
    // The one way the decimal separator reaches the windows: pushed to each when it changes.
    void SetDecimalSeparator(DecimalSeparator separator);

    std::unique_ptr<Ui::TForm1> ui;
    RunContext runContext_;
    RunHistory* history_;
    std::unique_ptr<TForm2> help_;
    // What each column shows before any run, as the form has it.
    std::array<QString, ResultTargetCount> initialTexts_;
    DataWindow* data_ = nullptr;
    std::unique_ptr<StatisticsWindow> statistics_;
    ResultsOut* resultsOut_ = nullptr;
    RunLines* runLines_ = nullptr;
    int selectedRun_ = 0;
};

extern TForm1* Form1;

} // namespace trevian
