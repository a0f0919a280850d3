#pragma once

#include <QString>
#include <QtGlobal>

namespace trevian {

// One of the program's own modules, found beside the installed program (installed: a path
// relative to its folder) or, for a program run from the build tree, where it was built (built),
// never a file a user could plant on a search path. Returns the named entry; the module stays
// loaded for the rest of the run. A module that cannot be loaded raises an Exception with the
// failure text and, in Russian, which file was missing or would not load (the loader's own
// reason, in English, goes to the log).
QFunctionPointer ResolveModuleEntry(const char* installed, const char* built, const char* entry,
                                    const QString& failure);

} // namespace trevian
