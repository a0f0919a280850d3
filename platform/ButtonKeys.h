#pragma once

class QWidget;

namespace trevian {

// Enter (either key) presses a focused push button of the window, as Space does; Qt leaves Enter
// to default buttons of dialogs only. Covers the buttons the window has when it is called.
void PressButtonsOnEnter(QWidget* window);

} // namespace trevian
