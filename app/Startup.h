#pragma once

namespace trevian {
class TApplication;
}

// Everything before the event loop: the application object's set-up, the user's locale, the
// math error box, then the main window (which makes its help window when first asked).
void StartUp(trevian::TApplication& application);
