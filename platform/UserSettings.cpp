/*
 * Gives per-user settings under the same two names on both branches; only the format differs.
 */
#include "platform/UserSettings.h"

namespace trevian {

QSettings UserSettings() {
#ifdef _WIN32
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("trevian"),
                     QStringLiteral("trevian"));
#else
    return QSettings(QStringLiteral("trevian"), QStringLiteral("trevian"));
#endif
}

} // namespace trevian
