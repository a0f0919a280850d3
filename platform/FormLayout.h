#pragma once

class QWidget;

namespace trevian {

enum class DockEdge { Top, Bottom };

// Keeps a child spanning its parent's width at one edge whenever the parent is resized; every
// other control keeps its designed geometry.
void DockToEdge(QWidget* child, DockEdge edge);

// The stored layouts name fonts by family and point size at 96 pixels per inch. The point size is
// turned into the designed pixel height (8 points are 11 pixels), and a family that is not
// installed is replaced by an installed sans-serif face that has Cyrillic letters.
void ApplyDesignFonts(QWidget* root);

} // namespace trevian
