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
    window.setFont(font);
}

} // namespace ui
