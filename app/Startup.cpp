#include "Startup.h"

#include <QGuiApplication>
#include <QString>

#include <cstdlib>
#include <exception>

#include "Application.h"
#include "Dispatch.h"
#include "Locale.h"
#include "Unit1.h"

void StartUp(trevian::TApplication& application) {
    application.Initialize();
    // Lets the desktop match the window with the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Trevian"));
    trevian::LoadQtTranslations();
    application.CreateForm(trevian::Form1);
}

int RunProgram(trevian::TApplication& application, void (*startUp)(trevian::TApplication&)) {
    try {
        startUp(application);
        return application.Run();
    } catch (...) {
        trevian::ReportHandlerException(std::current_exception());
    }
    return EXIT_FAILURE;
}
