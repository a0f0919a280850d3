// The program's own start-up, able to end when its main window is mapped or first painted: the
// same code as trevian's main, for counting instructions with callgrind.
#include "platform/Application.h"
#include "bench/startup/ExitAtMap.h"
#include "app/Startup.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    StartUp(application);
    ExitAtFirstExposeIfAsked(argc, argv);
    return application.Run();
}
