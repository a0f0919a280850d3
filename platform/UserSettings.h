#pragma once

#include <QSettings>

namespace trevian {

// The user's settings of the program (the remembered columns, the chart's runs, the folder of the
// last export). On Linux the desktop's own file, ~/.config/trevian/trevian.conf; on Windows an INI
// file in the user's AppData, %APPDATA%\trevian\trevian.ini, rather than the registry: the
// program writes nothing outside its own folder and the user's AppData.
QSettings UserSettings();

} // namespace trevian
