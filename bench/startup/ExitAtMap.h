#pragma once

// For counting instructions with callgrind: "--exit-at=map" ends the process, without running
// any exit code, when its first window is exposed, which the X server does right after mapping
// it; "--exit-at=paint" ends it once that first expose has been painted and flushed. Exit code
// would count too: Qt's font database, for one, starts fontconfig in its destructor when nothing
// started it before. Without the argument nothing changes, so the clock times the same program.
void ExitAtFirstExposeIfAsked(int argc, char** argv);
