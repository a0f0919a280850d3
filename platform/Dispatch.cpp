#include "Dispatch.h"

#include "Application.h"
#include "ErrorBox.h"
#include "Exceptions.h"

#include <QtGlobal>

namespace trevian {

void ReportHandlerException(std::exception_ptr error) noexcept {
    if (Application != nullptr) {
        Application->HandleException(error);
        return;
    }
    if (!error) {
        return;
    }
    // Without an application object there is no error box; the message is not lost, at least.
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (...) {
        qCritical("%s", ExceptionFrom(error).Message().c_str());
    }
}

} // namespace trevian
