#pragma once

class QWidget;

namespace trevian {

enum class DockEdge { Top, Bottom };

// Keeps a child spanning its parent's width at one edge whenever the parent is resized; every
// other control keeps its designed geometry.
void DockToEdge(QWidget* child, DockEdge edge);

// The stored layouts name their face, "MS Sans Serif", which Linux desktops do not have. Where it
// is missing, an installed sans-serif face with Cyrillic letters stands in for it wherever it is
// asked for, and it is the application's default font at the designed 11 pixels (the dialogs and
// the text boxes' documents use it). Called once before the first window is built, so that no
// other face is loaded meanwhile.
void UseDesignFontByDefault();

// The stored layouts give font sizes in points at 96 pixels per inch: each is turned into the
// designed pixel height (8 points are 11 pixels), so the text fits the designed geometry, and a
// substituted family is replaced by its stand-in.
void ApplyDesignFonts(QWidget* root);

} // namespace trevian
