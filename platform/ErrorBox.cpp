#include "platform/ErrorBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "errors/ErrorBoxText.h"

namespace trevian {

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(ErrorBoxText(message.toStdString()));
}

std::optional<Exception> ExceptionToShow(std::exception_ptr error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const Exception& known) {
        return known;
    } catch (const std::exception& other) {
        // Not one of the program's failures but a fault in it: an empty box would tell nothing,
        // so the library's own text goes with it.
        return Exception(std::string(InternalErrorText) + ": " + other.what());
    } catch (...) {
    }
    return Exception(std::string(InternalErrorText));
}

void ShowErrorBox(const QString& title, const QString& text) {
    // Application-modal, so no window of the program takes input while it is open; the active
    // window is its parent only so that the box stacks above it.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok,
                                                QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    delete box;
}

void ShowMathError(const QString& message) {
    ShowErrorBox(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), message);
}

} // namespace trevian
