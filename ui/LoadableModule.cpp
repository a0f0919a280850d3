/*
 * Looks up an entry point in a loadable module, first at the installed path relative to the
 * program's folder, then, for a program run inside the build tree, at the built path; the first
 * one that resolves is returned, otherwise the caller's failure text is thrown.
 */
#include "LoadableModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include "Exceptions.h"
#include "SheetModulePaths.h"

namespace trevian {

QFunctionPointer ResolveModuleEntry(const char* installed, const char* built, const char* entry,
                                    const QString& failure) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir(programFolder).filePath(QString::fromUtf8(installed))};
    // The added slash keeps sibling folders out: with a tree at /b/tree, /b/tree2/bin does not
    // match.
    if (programFolder.startsWith(QString::fromUtf8(kBuildTree) + u'/')) {
        candidates << QString::fromUtf8(built);
    }
    QString problem;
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
        }
        // A later candidate's error replaces an earlier one; with no file found it stays empty.
        problem = module.errorString();
    }
    throw Exception((failure + (problem.isEmpty() ? QString() : ": " + problem)).toStdString());
}

} // namespace trevian
