#pragma once

class QWidget;

namespace ui {

// Gives a window of Tarnwick's, and so every control in it, the font its controls are laid
// out for: the system's, at a size every caption and text shows whole in its control at.
void useWindowFont(QWidget &window);

} // namespace ui
