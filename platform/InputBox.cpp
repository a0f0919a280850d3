#include "platform/InputBox.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace trevian {

namespace {

// About a quarter of the screen's width, as the prompt always was, but never cramped.
constexpr int kMinimumWidth = 320;

class PromptDialog : public QDialog {
public:
    PromptDialog(const QString& caption, const QString& prompt, const QString& defaultText,
                 QWidget* parent)
        : QDialog(parent) {
        setObjectName(prompt_parts::kDialog);
        setWindowTitle(caption);

        auto* label = new QLabel(prompt, this);
        label->setObjectName(prompt_parts::kLabel);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);

        edit_ = new QLineEdit(this);
        edit_->setObjectName(prompt_parts::kEdit);
        edit_->setMaxLength(kPromptMaxLength);
        edit_->setText(defaultText);
        edit_->selectAll();
        // A screen reader names the field by the question. Not by making the label its buddy: that
        // would turn an "&" in the prompt into a mnemonic.
        edit_->setAccessibleName(prompt);

        // The texts are fixed: the prompt reads the same whatever language Qt is translated to.
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(prompt_parts::kOk);
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(prompt_parts::kCancel);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(edit_);
        layout->addLayout(buttons);

        edit_->setFocus();
        PlaceOnScreen();
    }

    QString Text() const { return edit_->text(); }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        // The window frame is known only once the window exists.
        CentreOnScreen();
    }

private:
    QRect ScreenArea() const {
        const QScreen* screen =
            parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->geometry() : QRect();
    }

    void PlaceOnScreen() {
        // A fixed width, so that a long prompt wraps instead of widening the dialog.
        const int width = std::max(kMinimumWidth, ScreenArea().width() / 4);
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : sizeHint().height();
        setFixedSize(width, std::max(height, layout()->totalMinimumSize().height()));
        // An explicit position also keeps QDialog from centring the prompt on its parent window.
        CentreOnScreen();
    }

    void CentreOnScreen() {
        const QRect area = ScreenArea();
        if (area.isValid()) {
            QRect frame = frameGeometry();
            frame.moveCenter(area.center());
            move(frame.topLeft());
        }
    }

    QLineEdit* edit_;
};

} // namespace

QString PromptText(const QString& caption, const QString& prompt, const QString& defaultText) {
    // The active window is the parent so that the prompt stays above it; the prompt is
    // application-modal all the same.
    QPointer<PromptDialog> dialog =
        new PromptDialog(caption, prompt, defaultText, QApplication::activeWindow());
    dialog->setWindowModality(Qt::ApplicationModal);
    const bool confirmed = dialog->exec() == QDialog::Accepted;
    QString result = confirmed && dialog != nullptr ? dialog->Text() : defaultText;
    delete dialog;
    return result;
}

} // namespace trevian
