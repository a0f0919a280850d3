#pragma once

#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

class QEventLoop;
class QWidget;

namespace trevian::testing {

// The line of a test that asked for a step, for the failure messages. std::source_location would
// do, but clang 14 cannot build libstdc++ 12's (it lacks the builtin that needs); the older
// builtins give the caller's file and line with both compilers when they are default arguments.
class CallSite {
public:
    static constexpr CallSite Current(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) {
        return CallSite(file, line);
    }
    constexpr CallSite() = default;

    constexpr const char* FileName() const { return file_; }
    constexpr unsigned Line() const { return line_; }

private:
    constexpr CallSite(const char* file, unsigned line) : file_(file), line_(line) {}

    const char* file_ = "";
    unsigned line_ = 0;
};

// Drives the modal dialogs that an action opens, in the order they are expected:
//
//     ModalDriver driver;
//     driver.ExpectPrompt("Введите", "Введите с какого года производить анализ", "1999")
//         .Type("2000")
//         .Confirm();
//     driver.ExpectMessageBox(title, "Invalid floating point operation.", QMessageBox::Critical)
//         .Accept();
//     driver.Run([&] { button->click(); });
//
// A timer looks at QApplication::activeModalWidget while the action runs. A dialog that was not
// expected, or that does not match the expectation, is a test failure and is closed so that the
// action can return; so is an expected dialog that has not appeared when the action is over and the
// time limit has passed.
class ModalDriver {
public:
    class Step {
    public:
        // Typed into the dialog's edit field, one key press per character, replacing what is
        // selected as typing does.
        Step& Type(const QString& text);
        // Any check or action on the open dialog, before the finishing move.
        Step& Inspect(std::function<void(QWidget& dialog)> check);

        // The finishing moves; each ends the step.
        void Confirm();     // clicks the "OK" button
        void Cancel();      // clicks the "Cancel" button
        void PressEnter();  // Enter in the focused widget
        void PressEscape(); // Escape in the focused widget
        void Close();       // closes the window, as its title bar's close button does
        void Accept();      // a message box's OK button
        void ClickButton(const QString& text); // the button with this text ("Да", "Нет")
        // Any other finishing move: a file dialog's accept(), a box's standard button.
        void Finish(std::function<void(QWidget& dialog)> move);

    private:
        friend class ModalDriver;
        enum class Kind { Prompt, MessageBox, Dialog };

        Step(Kind kind, CallSite where) : kind_(kind), where_(where) {}
        bool Matches(QWidget& dialog) const;
        std::string Describe() const;

        Kind kind_;
        CallSite where_;
        QString title_;
        QString className_;
        QString text_;
        QString defaultText_;
        QMessageBox::Icon icon_ = QMessageBox::NoIcon;
        std::vector<std::function<void(QWidget&)>> actions_;
        std::function<void(QWidget&)> finish_;
    };

    explicit ModalDriver(std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
    ~ModalDriver();

    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The prompt of trevian::PromptText with its caption, prompt and default text.
    Step& ExpectPrompt(const QString& caption, const QString& prompt, const QString& defaultText,
                       CallSite where = CallSite::Current());
    // A QMessageBox with its window title, text and icon.
    Step& ExpectMessageBox(const QString& title, const QString& text, QMessageBox::Icon icon,
                           CallSite where = CallSite::Current());

    // Any other modal dialog (a QFileDialog, a Designer form) by its class and window title.
    Step& ExpectDialog(const char* className, const QString& title,
                       CallSite where = CallSite::Current());

    // Runs the action and drives the dialogs it opens; afterwards every expectation must have been
    // met. The expectations are used up either way.
    void Run(const std::function<void()>& action, CallSite where = CallSite::Current());

private:
    void Poll();
    void Handle(QWidget* dialog);
    void GiveUp();

    std::chrono::milliseconds timeLimit_;
    std::deque<Step> steps_;
    QObject context_;
    QElapsedTimer sinceProgress_;
    QEventLoop* waiting_ = nullptr;
    CallSite runAt_;
    bool handling_ = false;
};

} // namespace trevian::testing
