#include "ExportBackends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "Exceptions.h"
#include "ExportModulePaths.h"

namespace trevian {

namespace {

// The installed module; in the build tree, the one built beside it. An installed program never
// looks into the build tree, so nothing outside the installation can stand in for its module.
QString ModulePath() {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString buildTree =
        QFileInfo(QString::fromUtf8(ExportModuleBuildTree)).canonicalFilePath();
    if (!buildTree.isEmpty() && program.startsWith(buildTree + u'/')) {
        return QString::fromUtf8(ExportModuleBuildPath);
    }
    return QString::fromUtf8(ExportModuleInstalledPath);
}

} // namespace

ExportBackends& LoadExportBackends() {
    static ExportBackends* backends = nullptr;
    if (backends == nullptr) {
        QLibrary module(ModulePath());
        using Entry = ExportBackends* (*)();
        const auto entry = reinterpret_cast<Entry>(module.resolve(ExportBackendsEntry));
        if (entry == nullptr) {
            throw Exception("Не удалось загрузить модуль вывода «" +
                            module.fileName().toStdString() +
                            "»: " + module.errorString().toStdString());
        }
        // The module stays loaded for the rest of the run.
        backends = entry();
    }
    return *backends;
}

} // namespace trevian
