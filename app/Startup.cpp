/*
 * Runs start-up and then the event loop under one handler, so an exception leaving either is
 * reported and becomes EXIT_FAILURE instead of escaping main.
 */
#include "app/Startup.h"

#include <QGuiApplication>
#include <QString>

#include <cstdlib>
#include <exception>

#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "ui/Locale.h"
#include "ui/Unit1.h"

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
        // The catch names no object, so current_exception passes on whatever was thrown, of any
        // type.
        trevian::ReportHandlerException(std::current_exception());
    }
    return EXIT_FAILURE;
}
