#include "ui/WindowFont.h"

#include <QWidget>

namespace ui {

namespace {

constexpr int FontPointSize = 8;

} // namespace

void useWindowFont(QWidget &window)
{
    QFont font = window.font();
    font.setPointSize(FontPointSize);
    // Where the system draws text unsmoothed, Qt on Windows draws each glyph into an image
    // just the size of the glyph box the system reports. Under Wine that box starts a pixel
    // below or right of where many of Tahoma's glyphs begin, so they lose their top row or
    // left column: the ascenders of b, d, h, k and l come out a pixel short and "f" loses its
    // hook ("autorun.inf" reads "autorun.int"). Asked for smoothed text, Qt draws glyphs as
    // for ClearType, with a margin around each; a font that draws its small sizes unsmoothed
    // (Tahoma does) looks as before, and elsewhere smoothed text is the system's default.
    font.setStyleStrategy(QFont::PreferAntialias);
    window.setFont(font);
}

} // namespace ui
