/*
 * Keeps the application object on main's stack until RunProgram returns.
 */
#include "platform/Application.h"
#include "app/Startup.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    return RunProgram(application, StartUp);
}
