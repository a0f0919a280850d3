#include <exception>

#include "Application.h"
#include "Dispatch.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    try {
        StartUp(application);
        application.Run();
    } catch (...) {
        trevian::ReportHandlerException(std::current_exception());
    }
    return 0;
}
