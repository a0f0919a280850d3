#pragma once

#include "errors/Exceptions.h"
#include "platform/FontConfiguration.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QApplication;

namespace trevian {

class HintTracker;
class ToolTipTiming;
class MainFormWatcher;

// The application title taken from the executable's path: the file name without its folder, cut
// at its first ".", every character after the first in lower case ("TREND.EXE" gives "Trend").
QString TitleFromExecutable(const QString& path);

// The program's one application object: it owns the windows, runs the event loop until the main
// window closes, shows errors in the error box and follows the hint under the mouse.
class TApplication : public QObject {
    Q_OBJECT

public:
    // Creates the QApplication.
    TApplication(int& argc, char** argv);
    // Uses a QApplication that already exists (the tests' one).
    explicit TApplication(QApplication& application);
    ~TApplication() override;

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Hint tracking and tooltip timing; call once before the windows are created.
    void Initialize();

    // Creates a window owned by the application. The first one created is the main window:
    // closing it ends Run(), closing any other does not.
    template <class Form> void CreateForm(Form*& reference) {
        static_assert(std::is_base_of_v<QWidget, Form>, "a form is a window");
        auto* form = new Form();
        reference = form;
        AddForm(form);
    }
    QWidget* MainForm() const;

    // Shows the main window and runs the event loop until it is closed. Returns at once when there
    // is no main window.
    int Run();

    QString Title() const;

    // The error box: the message (with the full stop rule) under the application title.
    void ShowException(const Exception& error);
    // What the event dispatch does with an exception that left a handler: a silent abort is
    // dropped, anything else is shown. Never throws.
    void HandleException(std::exception_ptr error) noexcept;

    // The hint of the widget under the mouse, brought up to date whenever the event loop runs out
    // of work; hintChanged announces each change to every window that follows it.
    QString Hint() const;
    void SetHint(const QString& hint);

    // The hint tracker (after Initialize), so that tests can say which widget is under the mouse.
    HintTracker* Hints() const;

signals:
    // Connect through Bind, so that an exception in a follower reaches the error box.
    void hintChanged(const QString& hint);

private:
    void AddForm(QWidget* form);

    // Before ownedQt_: the font configuration is read while the QApplication connects to the
    // display, and Initialize waits for it before the first font is looked for.
    std::optional<FontConfigurationReader> fontConfiguration_;
    std::unique_ptr<QApplication> ownedQt_;
    TApplication* previous_;
    std::unique_ptr<HintTracker> hints_;
    std::unique_ptr<ToolTipTiming> toolTips_;
    std::unique_ptr<MainFormWatcher> mainFormWatcher_;
    std::vector<QPointer<QWidget>> forms_;
    QPointer<QWidget> mainForm_;
    QString hint_;
    bool running_ = false;
};

// The application object while one exists (the innermost when a test nests another).
extern TApplication* Application;

} // namespace trevian
