#include "Startup.h"

#include <QGuiApplication>
#include <QString>

#include "Application.h"
#include "Locale.h"
#include "Unit1.h"

void StartUp(trevian::TApplication& application) {
    application.Initialize();
    // Lets the desktop match the window with the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Trevian"));
    trevian::LoadQtTranslations();
    application.CreateForm(trevian::Form1);
}
