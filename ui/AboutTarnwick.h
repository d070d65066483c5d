#pragma once

#include "host/Host.h"

#include <QDialog>
#include <QIcon>
#include <QPointF>
#include <optional>

class QLabel;

namespace ui {

// The about box: borderless, with a raised background, dragged with the left button from
// anywhere on it but its OK button; OK, Enter and Esc close it; a click on "readme.txt" opens
// the readme. Each showing centres it on the screen, sets its icon and beeps. Positions and
// mouse coordinates are in twips.
class AboutTarnwick : public QDialog
{
    Q_OBJECT

public:
    AboutTarnwick(host::Host &system, QIcon icon, QWidget *parent = nullptr);

    // The window's mouse handlers, x and y relative to the window. Frame, AIcon and the
    // About labels forward theirs here with their own place within their container added.
    void mouseDown(Qt::MouseButton button, float x, float y);
    void mouseMove(Qt::MouseButtons buttons, float x, float y);
    void mouseUp(Qt::MouseButton button, float x, float y);

    // The window's left and top on the screen.
    QPoint twipPosition() const;

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Calls the handler for a mouse event at `offset` (pixels) plus its position.
    void handleMouse(const QMouseEvent &event, QPointF offset);
    // The readme label's mouse event, after its handler: a click on "readme.txt" opens it.
    void followReadmeClick(const QMouseEvent &event);
    // Moves by the pointer's offset from the grab point.
    void dragTo(float x, float y);
    void moveToTwips(float left, float top);

    host::Host &system;
    QIcon icon;
    QLabel *aIcon;
    QLabel *readmeLabel;
    // Where on the screen the left button went down on "readme.txt", while it is held.
    std::optional<QPointF> readmePressedAt;
    // Where the last left press took hold of the window, kept between drags.
    float grabX = 0;
    qint16 grabY = 0;
};

// The About button: shows a fresh about box modally over `parent`.
void ShowAbout(host::Host &system, const QIcon &icon, QWidget *parent);

} // namespace ui
