#include "platform/Dispatch.h"

#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "errors/Exceptions.h"

#include <optional>

#include <QtGlobal>

namespace trevian {

void ReportHandlerException(std::exception_ptr error) noexcept {
    if (Application != nullptr) {
        Application->HandleException(error);
        return;
    }
    // Without an application object there is no error box; the message is not lost, at least.
    try {
        if (const std::optional<Exception> shown = ExceptionToShow(error)) {
            qCritical("%s", shown->Message().c_str());
        }
    } catch (...) {
    }
}

} // namespace trevian
