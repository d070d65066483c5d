/*
 * Builds an icon from embedded PNGs, one for each listed pixel size.
 */
#include "ui/ApplicationIcon.h"

namespace ui {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/tarnwick-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace ui
