#include <exception>

#include "Application.h"
#include "ErrorBox.h"
#include "Startup.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    try {
        StartUp(application);
        application.Run();
    } catch (...) {
        application.ShowException(trevian::ExceptionFrom(std::current_exception()));
    }
    return 0;
}
