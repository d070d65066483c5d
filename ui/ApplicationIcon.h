#pragma once

#include <QIcon>

namespace ui {

// The application icon in the sizes window managers draw a window's icon at, up to twice
// the size of the about box's picture. Each size costs start-up time, since every one is
// sent to the window system when the window maps; the larger sizes reach the desktop through
// the installed icon theme.
QIcon applicationIcon();

} // namespace ui
