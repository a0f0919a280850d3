#pragma once

namespace trevian {
class TApplication;
}

// Everything before the event loop: the application object's set-up, the user's locale, the
// math error box, then the main window (which makes its help window when first asked).
void StartUp(trevian::TApplication& application);

// The program's life after the application object exists: `startUp`, then the event loop until the
// main window closes. A start that throws is shown in the error box, and the exit status is then
// non-zero, so that a script or a desktop launcher can tell the program never ran.
int RunProgram(trevian::TApplication& application, void (*startUp)(trevian::TApplication&));
