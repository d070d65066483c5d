#pragma once

#include <QIcon>

namespace ui {

// The application icon in every size the desktop may ask for.
QIcon applicationIcon();

} // namespace ui
