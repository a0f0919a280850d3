#pragma once

#include "tests/support/TestFolder.h"

#include <QString>

#include <filesystem>

namespace trevian::testing {

// The test folder's paths as Qt takes them.
inline QString QtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}
inline QString QtFile(const TestFolder& folder, const QString& name) {
    return QtPath(folder.File(name.toStdString()));
}

} // namespace trevian::testing
