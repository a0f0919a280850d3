#pragma once

#include "tests/support/TestFolder.h"

#include <QString>

#include <filesystem>

namespace trevian::testing {

// The test folder's paths as Qt takes them. Windows' paths are wide: a narrow name there is in the
// ANSI code page, which has no room for most of a Russian name.
inline QString QtPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}
inline QString QtFile(const TestFolder& folder, const QString& name) {
#ifdef _WIN32
    return QtPath(folder.Path() / std::filesystem::path(name.toStdWString()));
#else
    return QtPath(folder.File(name.toStdString()));
#endif
}

} // namespace trevian::testing
