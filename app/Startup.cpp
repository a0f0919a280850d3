#include "Startup.h"

#include <QGuiApplication>
#include <QString>

#include <string>

#include "Application.h"
#include "ErrorBox.h"
#include "Locale.h"
#include "Power.h"
#include "Unit1.h"
#include "Unit2.h"

void StartUp(trevian::TApplication& application) {
    application.Initialize();
    // Lets the desktop match the window with the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Trevian"));
    trevian::ReadDecimalSeparatorFromLocale();
    trevian::LoadQtTranslations();
    trevian::SetMathErrorReporter([](const std::string& message) {
        trevian::ShowMathError(QString::fromStdString(message));
    });
    application.CreateForm(Form1);
    application.CreateForm(Form2);
}
