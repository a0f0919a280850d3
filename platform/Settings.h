#pragma once

#include <QSettings>

namespace trevian {

// The program's own settings (the remembered value columns, the chart's runs, the folders of the
// exports). On Windows an INI file in the user's roaming AppData (%APPDATA%\trevian\trevian.ini,
// the kept table's folder, as Windows ignores the letter case) rather than the registry, so that
// the program writes nothing outside its folder and AppData; elsewhere the system's format,
// ~/.config/trevian/trevian.conf.
QSettings ProgramSettings();

} // namespace trevian
