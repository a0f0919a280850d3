/*
 * Opens the settings under one fixed organization and application name, with only the storage
 * format chosen at compile time.
 */
#include "platform/Settings.h"

namespace trevian {

QSettings ProgramSettings() {
#ifdef Q_OS_WIN
    constexpr QSettings::Format format = QSettings::IniFormat;
#else
    constexpr QSettings::Format format = QSettings::NativeFormat;
#endif
    return QSettings(format, QSettings::UserScope, QStringLiteral("trevian"),
                     QStringLiteral("trevian"));
}

} // namespace trevian
