// The program's own start-up, ending at the main window's first paint.
#include "Application.h"
#include "FirstPaintProbe.h"
#include "Startup.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    StartUp(application);
    new FirstPaintProbe(Form1);
    return application.Run();
}
