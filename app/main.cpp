#include <exception>

#include "Application.h"
#include "ErrorBox.h"
#include "Power.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char* argv[]) {
    trevian::TApplication application(argc, argv);
    try {
        application.Initialize();
        trevian::SetMathErrorReporter(
            [](const std::string& message) { trevian::ShowMathError(QString::fromStdString(message)); });
        application.CreateForm(Form1);
        application.CreateForm(Form2);
        application.Run();
    } catch (...) {
        application.ShowException(trevian::ExceptionFrom(std::current_exception()));
    }
    return 0;
}
