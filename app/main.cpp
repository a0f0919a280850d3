#include "Application.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    return RunProgram(application, StartUp);
}
