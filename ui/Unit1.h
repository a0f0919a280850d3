#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "AnalysisRun.h"

class FormSurroundings;
class RunHistory;
class TForm2;
class QEvent;
class QMouseEvent;

namespace trevian {
class TMemo;
}

namespace Ui {
class TForm1;
}

// The main window: the result columns under their header strip, the chart, the buttons, the
// credit labels and the status bar.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void Button1Click();
    void Button2Click();
    void HeaderControl1SectionTrack(int section, int width);
    void Label1Click();
    void Label1MouseMove();
    void FormMouseMove();
    void DisplayAppHint();

    // The runs shown in the columns, as computed.
    const RunHistory& History() const { return *history_; }
    // The help window, made on the first "Справка" and kept until this window goes; null before.
    TForm2* HelpWindow() const { return help_.get(); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The result columns Memo1 to Memo7, under header sections 0 to 6.
    std::array<trevian::TMemo*, trevian::ResultTargetCount> Columns() const;

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<FormSurroundings> surroundings_;
    trevian::RunContext runContext_;
    RunHistory* history_;
    std::unique_ptr<TForm2> help_;
};

extern TForm1* Form1;
