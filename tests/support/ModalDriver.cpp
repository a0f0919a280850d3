/*
 * Plays the user's part against modal dialogs: expectations are queued as steps, and Run starts a
 * timer before the action, so its ticks also fire inside the event loops that the dialogs open. A
 * tick that finds a visible modal widget queues a call to Handle, which takes the front step,
 * compares it with the dialog, performs its recorded actions and then its finishing move. Poll,
 * Handle, GiveUp and Run share the step queue, so expectations have to be added before the step's
 * turn comes. Differences are reported as GoogleTest failures at the test line that asked for
 * them.
 */
#include "tests/support/ModalDriver.h"

#include "platform/InputBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace trevian::testing {

namespace {

// How often the driver looks for a modal dialog; a dialog waits at most this long to be driven.
constexpr int kPollIntervalMs = 5;

std::string Text(const QString& text) {
    return '"' + text.toStdString() + '"';
}

// The failure is recorded without leaving the function, so the code after it still has to return
// or dismiss the dialog itself.
#define DRIVER_FAILURE(where) ADD_FAILURE_AT((where).FileName(), static_cast<int>((where).Line()))

std::string DescribeDialog(QWidget& dialog) {
    std::ostringstream out;
    out << dialog.metaObject()->className() << " titled " << Text(dialog.windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        out << " with the text " << Text(box->text());
    } else if (auto* label = dialog.findChild<QLabel*>(prompt_parts::kLabel)) {
        out << " asking " << Text(label->text());
    }
    return out.str();
}

// Closes a dialog nobody expected, so that whatever opened it can return.
void Dismiss(QWidget& dialog) {
    // done() ends the dialog's exec() with Rejected; a modal widget that is no QDialog has no such
    // call and is closed instead.
    if (auto* modal = qobject_cast<QDialog*>(&dialog)) {
        modal->done(QDialog::Rejected);
    } else {
        dialog.close();
        // A widget may refuse the close event and stay open; hiding it takes it off the screen all
        // the same.
        dialog.hide();
    }
}

// sendEvent delivers at once and straight to the target, so it needs no active window, and
// whatever the key sets off has run by the time it returns.
void SendKey(QWidget& target, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

// The focus widget is known even while the window is inactive; with none set, the dialog itself
// receives the key.
QWidget& FocusOf(QWidget& dialog) {
    QWidget* focus = dialog.focusWidget();
    return focus != nullptr ? *focus : dialog;
}

// The comparison is exact, mnemonic included: a button whose text is "&OK" is not found as "OK".
QAbstractButton* ButtonWithText(QWidget& dialog, const QString& text) {
    for (auto* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

ModalDriver::Step& ModalDriver::Step::Type(const QString& text) {
    // The call site is copied rather than reached through this, because the step is moved out of
    // the queue before its actions run.
    actions_.push_back([text, where = where_](QWidget& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>();
        if (edit == nullptr) {
            DRIVER_FAILURE(where) << "no edit field to type " << Text(text) << " into";
            return;
        }
        // The field inserts the event's text, so the key code does not matter. The first character
        // replaces a selection and the rest follow it: "1999" selected and "2000" typed leaves
        // "2000".
        for (QChar character : text) {
            SendKey(*edit, Qt::Key_unknown, QString(character));
        }
    });
    return *this;
}

ModalDriver::Step& ModalDriver::Step::Inspect(std::function<void(QWidget& dialog)> check) {
    actions_.push_back(std::move(check));
    return *this;
}

void ModalDriver::Step::ClickButton(const QString& text) {
    // There is one finishing move per step: a later call replaces the earlier one, whereas Type
    // and Inspect add to a list that runs in order.
    finish_ = [text, where = where_](QWidget& dialog) {
        if (auto* button = ButtonWithText(dialog, text)) {
            button->click();
            return;
        }
        DRIVER_FAILURE(where) << "no " << Text(text) << " button on " << DescribeDialog(dialog);
        Dismiss(dialog);
    };
}

void ModalDriver::Step::Finish(std::function<void(QWidget& dialog)> move) {
    finish_ = std::move(move);
}

void ModalDriver::Step::Confirm() {
    ClickButton(QStringLiteral("OK"));
}

void ModalDriver::Step::Cancel() {
    ClickButton(QStringLiteral("Cancel"));
}

void ModalDriver::Step::PressEnter() {
    finish_ = [](QWidget& dialog) { SendKey(FocusOf(dialog), Qt::Key_Return); };
}

void ModalDriver::Step::PressEscape() {
    finish_ = [](QWidget& dialog) { SendKey(FocusOf(dialog), Qt::Key_Escape); };
}

void ModalDriver::Step::Close() {
    finish_ = [](QWidget& dialog) { dialog.close(); };
}

void ModalDriver::Step::Accept() {
    finish_ = [where = where_](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        // Found by its standard role, not by its text, so a translated label makes no difference.
        QAbstractButton* ok = box != nullptr ? box->button(QMessageBox::Ok) : nullptr;
        if (ok != nullptr) {
            ok->click();
            return;
        }
        DRIVER_FAILURE(where) << "no OK button on " << DescribeDialog(dialog);
        Dismiss(dialog);
    };
}

std::string ModalDriver::Step::Describe() const {
    std::ostringstream out;
    if (kind_ == Kind::Prompt) {
        out << "the prompt " << Text(title_) << " asking " << Text(text_) << " with the default "
            << Text(defaultText_);
    } else if (kind_ == Kind::Dialog) {
        out << "the " << className_.toStdString() << " " << Text(title_);
    } else {
        out << "the message box " << Text(title_) << " with the text " << Text(text_)
            << " and icon " << icon_;
    }
    out << " (expected at " << where_.FileName() << ':' << where_.Line() << ')';
    return out.str();
}

bool ModalDriver::Step::Matches(QWidget& dialog) const {
    bool matches = true;
    // Notes a difference and goes on, so one run reports a wrong title and a wrong text together.
    // A dialog of the wrong kind returns at once, since its parts cannot be compared.
    const auto mismatch = [&](const char* what, const std::string& expected,
                              const std::string& actual) {
        DRIVER_FAILURE(where_) << what << " of the dialog: expected " << expected << ", got "
                               << actual;
        matches = false;
    };
    if (dialog.windowTitle() != title_) {
        mismatch("title", Text(title_), Text(dialog.windowTitle()));
    }
    if (kind_ == Kind::Dialog) {
        // Only the object's own class name counts; naming a base class such as QDialog does not
        // match a class derived from it with its own meta-object.
        if (className_ != QLatin1String(dialog.metaObject()->className())) {
            DRIVER_FAILURE(where_)
                << "expected " << Describe() << ", got " << DescribeDialog(dialog);
            return false;
        }
    } else if (kind_ == Kind::Prompt) {
        auto* label = dialog.findChild<QLabel*>(prompt_parts::kLabel);
        auto* edit = dialog.findChild<QLineEdit*>(prompt_parts::kEdit);
        if (dialog.objectName() != prompt_parts::kDialog || label == nullptr || edit == nullptr) {
            DRIVER_FAILURE(where_)
                << "expected " << Describe() << ", got " << DescribeDialog(dialog);
            return false;
        }
        if (label->text() != text_) {
            mismatch("prompt", Text(text_), Text(label->text()));
        }
        if (edit->text() != defaultText_) {
            mismatch("default text", Text(defaultText_), Text(edit->text()));
        }
    } else {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box == nullptr) {
            DRIVER_FAILURE(where_)
                << "expected " << Describe() << ", got " << DescribeDialog(dialog);
            return false;
        }
        if (box->text() != text_) {
            mismatch("text", Text(text_), Text(box->text()));
        }
        if (box->icon() != icon_) {
            mismatch("icon", std::to_string(icon_), std::to_string(box->icon()));
        }
    }
    return matches;
}

ModalDriver::ModalDriver(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit) {}

ModalDriver::~ModalDriver() = default;

ModalDriver::Step& ModalDriver::ExpectPrompt(const QString& caption, const QString& prompt,
                                             const QString& defaultText, CallSite where) {
    Step step(Step::Kind::Prompt, where);
    step.title_ = caption;
    step.text_ = prompt;
    step.defaultText_ = defaultText;
    steps_.push_back(std::move(step));
    // A deque keeps references to its elements valid when more are added at the end, so the caller
    // can still chain onto this step after queuing others.
    return steps_.back();
}

ModalDriver::Step& ModalDriver::ExpectMessageBox(const QString& title, const QString& text,
                                                 QMessageBox::Icon icon, CallSite where) {
    Step step(Step::Kind::MessageBox, where);
    step.title_ = title;
    step.text_ = text;
    step.icon_ = icon;
    steps_.push_back(std::move(step));
    return steps_.back();
}

ModalDriver::Step& ModalDriver::ExpectDialog(const char* className, const QString& title,
                                             CallSite where) {
    Step step(Step::Kind::Dialog, where);
    step.className_ = QString::fromLatin1(className);
    step.title_ = title;
    steps_.push_back(std::move(step));
    return steps_.back();
}

void ModalDriver::Run(const std::function<void()>& action, CallSite where) {
    runAt_ = where;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &context_, [this] { Poll(); });
    poll.start(kPollIntervalMs);
    sinceProgress_.start();

    action();

    // A dialog may still come from an event the action posted.
    if (!steps_.empty()) {
        QEventLoop waiting;
        waiting_ = &waiting;
        waiting.exec();
        waiting_ = nullptr;
    }
    poll.stop();
    for (const Step& step : steps_) {
        // Poll ends the wait with the queue empty and GiveUp empties it first, so this reports
        // only steps left when the loop ended some other way.
        DRIVER_FAILURE(step.where_) << "expected " << step.Describe() << ", but it never appeared";
    }
    steps_.clear();
}

void ModalDriver::Poll() {
    if (waiting_ != nullptr && steps_.empty()) {
        waiting_->quit();
        return;
    }
    // One call to Handle is already queued; without this, each tick before it ran would queue
    // another for the same dialog.
    if (handling_) {
        return;
    }
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible()) {
        // The clock restarts whenever Handle takes up a dialog, so the limit applies to each gap
        // between dialogs, not to the whole run.
        if (sinceProgress_.hasExpired(timeLimit_.count())) {
            GiveUp();
        }
        return;
    }
    // Acting from the timer's own slot would keep the timer from firing in the event loops that
    // the action opens (a prompt's OK that leads to an error box); a queued call does not.
    handling_ = true;
    // The guarded pointer turns null if the dialog is deleted before the queued call is delivered.
    QMetaObject::invokeMethod(
        &context_, [this, target = QPointer<QWidget>(dialog)] { Handle(target); },
        Qt::QueuedConnection);
}

void ModalDriver::Handle(QWidget* dialog) {
    // Cleared before anything else, so that ticks can queue the next dialog while this one's moves
    // are still running.
    handling_ = false;
    // The dialog may have closed, or another opened over it, since the tick; a later tick looks
    // afresh.
    if (dialog == nullptr || !dialog->isVisible() || dialog != QApplication::activeModalWidget()) {
        return;
    }
    sinceProgress_.restart();
    if (steps_.empty()) {
        DRIVER_FAILURE(runAt_) << "unexpected dialog: " << DescribeDialog(*dialog);
        Dismiss(*dialog);
        return;
    }
    // The step leaves the queue before it acts: a click may open another dialog whose handling
    // re-enters here and must find the next step in front, and the functions being run must
    // outlive the queue entry.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // A mismatch uses up the step, so the next dialog is compared with the next expectation.
    if (!step.Matches(*dialog)) {
        Dismiss(*dialog);
        return;
    }
    // An action may close and delete the dialog, so the pointer is checked before each further
    // use.
    QPointer<QWidget> guard(dialog);
    for (const auto& act : step.actions_) {
        if (guard == nullptr) {
            return;
        }
        act(*guard);
    }
    if (guard == nullptr) {
        return;
    }
    // Calling an empty std::function would throw, and the dialog would stay open with the action
    // waiting on it.
    if (!step.finish_) {
        DRIVER_FAILURE(step.where_)
            << "no finishing move (Confirm, Cancel, Accept...) for " << step.Describe();
        Dismiss(*guard);
        return;
    }
    step.finish_(*guard);
}

void ModalDriver::GiveUp() {
    for (const Step& step : steps_) {
        DRIVER_FAILURE(step.where_)
            << "expected " << step.Describe() << ", but it never appeared (waited "
            << timeLimit_.count() << " ms)";
    }
    // With the queue empty, Run does not start waiting if the action is still going, and a dialog
    // that appears late counts as unexpected.
    steps_.clear();
    if (waiting_ != nullptr) {
        waiting_->quit();
    }
}

} // namespace trevian::testing
