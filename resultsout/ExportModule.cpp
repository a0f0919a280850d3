#include "resultsout/ExportBackends.h"

#include <QString>

#include "ExportModulePaths.h"
#include "platform/LoadableModule.h"

namespace trevian {

ExportBackends& LoadExportBackends() {
    // Loaded once; the module stays for the rest of the run.
    static ExportBackends* const backends = [] {
        using Entry = ExportBackends* (*)();
        const auto entry = reinterpret_cast<Entry>(ResolveModuleEntry(
            kExportModuleInstalled, kExportModuleBuilt, ExportBackendsEntry,
            QStringLiteral("Не удалось загрузить модуль вывода результатов (SVG, XLSX, печать)")));
        return entry();
    }();
    return *backends;
}

} // namespace trevian
