/*
 * Paints a group box without the style's own frame: a sunken etched rectangle, left open behind
 * the caption, then the caption's text.
 */
#include "ui/Frame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace ui {

namespace {

constexpr int CaptionIndent = 6;
constexpr int CaptionGap = 2;

} // namespace

Frame::Frame(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent)
{
    setAutoFillBackground(true);
}

void Frame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // Text 40 pixels wide gets a 44-pixel gap from x = 6. Clipping keeps the border out of it and
    // must end before the text is drawn there.
    const QRect caption(
        CaptionIndent, 0, metrics.horizontalAdvance(title()) + 2 * CaptionGap, metrics.height());
    painter.setClipRegion(QRegion(rect()) - caption);
    const int line = metrics.height() / 2;
    qDrawShadeRect(&painter, 0, line, width(), height() - line, palette(), true);
    painter.setClipping(false);
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
        isEnabled(), title(), QPalette::WindowText);
}

} // namespace ui
