#include "ExportBackends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "Exceptions.h"
#include "ExportModulePaths.h"
#include "SheetModulePaths.h"

namespace trevian {

namespace {

// The module beside the installed program, or, for a program run from the build tree, the one
// built with it: never a file a user could plant on a search path.
QStringList Candidates() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir(programFolder).filePath(QString::fromUtf8(kExportModuleInstalled))};
    if (programFolder.startsWith(QString::fromUtf8(kBuildTree) + u'/')) {
        candidates << QString::fromUtf8(kExportModuleBuilt);
    }
    return candidates;
}

} // namespace

ExportBackends& LoadExportBackends() {
    static QLibrary module;
    static ExportBackends* backends = nullptr;
    if (backends != nullptr) {
        return *backends;
    }
    QString problem;
    for (const QString& candidate : Candidates()) {
        if (!QFileInfo::exists(candidate)) {
            continue;
        }
        module.setFileName(candidate);
        using Entry = ExportBackends* (*)();
        if (const auto entry = reinterpret_cast<Entry>(module.resolve(ExportBackendsEntry))) {
            // The module stays loaded for the rest of the run.
            backends = entry();
            return *backends;
        }
        problem = module.errorString();
    }
    throw Exception(("Не удалось загрузить модуль вывода результатов (SVG, XLSX, печать)" +
                     (problem.isEmpty() ? QString() : ": " + problem))
                        .toStdString());
}

} // namespace trevian
