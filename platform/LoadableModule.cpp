#include "platform/LoadableModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include "BuildTree.h"
#include "errors/Exceptions.h"

namespace trevian {

QFunctionPointer ResolveModuleEntry(const char* installed, const char* built, const char* entry,
                                    const QString& failure) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir(programFolder).filePath(QString::fromUtf8(installed))};
    if (programFolder.startsWith(QString::fromUtf8(kBuildTree) + u'/')) {
        candidates << QString::fromUtf8(built);
    }
    // The loader's own reason is in English; it goes to the log, the user is told in words of
    // the program's which file would not load.
    QString problem = QStringLiteral("файл модуля «%1» не найден").arg(candidates.first());
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate)) {
            continue;
        }
        // A QLibrary does not unload its library when it goes, so the entry stays valid.
        QLibrary module(candidate);
        if (module.load()) {
            if (const QFunctionPointer function = module.resolve(entry)) {
                return function;
            }
            problem = QStringLiteral("в файле «%1» нет нужной точки входа: он от другой версии "
                                     "программы")
                          .arg(candidate);
        } else {
            problem = QStringLiteral("файл «%1» не загружается: нет одной из библиотек, которые "
                                     "ему нужны, или он повреждён")
                          .arg(candidate);
        }
        qWarning("%s", qPrintable(module.errorString()));
    }
    throw Exception((failure + ": " + problem).toStdString());
}

} // namespace trevian
