#pragma once

#include <QGroupBox>

namespace ui {

// A frame as Tarnwick's windows draw it, whatever the style: an etched border whose top line
// runs through the middle of the caption, and an opaque background that covers what lies
// beneath it. Some styles draw the border below the caption, across the frame's top row,
// where the children's places expect the frame's inside.
class Frame : public QGroupBox
{
public:
    Frame(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
