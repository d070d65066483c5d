#pragma once

#include <QRect>

namespace host {

// Positions and sizes are given in twips. A device-independent pixel is 1/96 inch and a twip
// 1/1440, so what is laid out in twips follows the desktop's scale factor.
inline constexpr int TwipsPerPixel = 15;

// A rectangle given in twips, in device-independent pixels.
constexpr QRect twips(int left, int top, int width, int height)
{
    return {
        left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

} // namespace host
