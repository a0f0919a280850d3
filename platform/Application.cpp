#include "platform/Application.h"

#include "platform/ErrorBox.h"
#include "platform/FormLayout.h"
#include "platform/HintTracker.h"
#include "platform/ToolTips.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>

#include <clocale>
#include <functional>
#include <utility>

namespace trevian {

TApplication* Application = nullptr;

// Tells when the main window has closed. The close event alone does not tell: the form may refuse
// it, so the outcome is looked at once the event has been handled.
class MainFormWatcher : public QObject {
public:
    MainFormWatcher(QWidget* form, std::function<void()> closed)
        : form_(form), closed_(std::move(closed)) {
        form->installEventFilter(this);
        connect(form, &QObject::destroyed, this, [this] { closed_(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::Close) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (form_ == nullptr || !form_->isVisible()) {
                        closed_();
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    std::function<void()> closed_;
};

QString TitleFromExecutable(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

TApplication::TApplication(int& argc, char** argv)
    : fontConfiguration_(std::in_place), ownedQt_(std::make_unique<QApplication>(argc, argv)),
      previous_(Application) {
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::TApplication(QApplication& application) : previous_(Application) {
    Q_UNUSED(application);
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication() {
    mainFormWatcher_.reset();
    // The last made first; reverse iterators, as clang 14 cannot compile libstdc++ 12's
    // reverse_view.
    for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) {
        delete form->data();
    }
    if (Application == this) {
        Application = previous_;
    }
}

void TApplication::Initialize() {
    if (hints_ != nullptr) {
        return;
    }
    hints_ = std::make_unique<HintTracker>([this](const QString& hint) { SetHint(hint); });
    if (fontConfiguration_) {
        fontConfiguration_->Wait();
    }
    // QCoreApplication set the C library to the user's locale; Qt formats numbers with QLocale, and
    // a library that prints doubles with printf into a file must write "." there. The writers
    // also keep to C on their own thread; this covers any library call they do not wrap. Done
    // after fontconfig's reading, since setlocale must not run beside another thread's use of it.
    std::setlocale(LC_NUMERIC, "C");
    // The style first: setting one gives the widget classes the theme's fonts again (Windows' own
    // for the item views and their headers, in a face Wine may not have), and the design font
    // set after it replaces them all.
    InstallToolTipStyle();
    UseDesignFontByDefault();
    toolTips_ = std::make_unique<ToolTipTiming>();
    qApp->installEventFilter(toolTips_.get());
}

QWidget* TApplication::MainForm() const {
    return mainForm_;
}

void TApplication::AddForm(QWidget* form) {
    forms_.emplace_back(form);
    if (mainForm_ == nullptr && mainFormWatcher_ == nullptr) {
        mainForm_ = form;
        // exit() rather than quit(): quit() would first ask every other window to close, and one
        // that refused would keep the program running without its main window.
        mainFormWatcher_ = std::make_unique<MainFormWatcher>(form, [this] {
            if (running_) {
                QCoreApplication::exit(0);
            }
        });
    }
}

int TApplication::Run() {
    if (mainForm_ == nullptr) {
        return 0;
    }
    running_ = true;
    mainForm_->show();
    QApplication::exec();
    running_ = false;
    return 0;
}

QString TApplication::Title() const {
    return TitleFromExecutable(QCoreApplication::applicationFilePath());
}

void TApplication::ShowException(const Exception& error) {
    ShowErrorBox(Title(), ErrorBoxText(QString::fromStdString(error.Message())));
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
    try {
        if (const std::optional<Exception> shown = ExceptionToShow(error)) {
            ShowException(*shown);
        }
    } catch (...) {
        // Nothing is left to show it with; the event loop goes on.
    }
}

QString TApplication::Hint() const {
    return hint_;
}

void TApplication::SetHint(const QString& hint) {
    if (hint == hint_) {
        return;
    }
    hint_ = hint;
    // A copy: a follower may set another hint while the signal is still being delivered.
    const QString current = hint_;
    emit hintChanged(current);
}

HintTracker* TApplication::Hints() const {
    return hints_.get();
}

} // namespace trevian
