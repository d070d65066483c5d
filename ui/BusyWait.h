#pragma once

#include "host/files/MediumWorker.h"

#include <QObject>
#include <functional>

class QAbstractButton;
class QDialog;
class QKeyEvent;

namespace ui {

class HandlerGuard;

// How the window's thread waits for a medium's answer, for as long as this lives. Early in an
// operation it simply blocks: most calls answer in microseconds, and the window then paints no
// half-done state. After that the window goes on painting in an event loop of the wait's own,
// which takes no input to the window but closing (Esc, Alt+Q, the Quit button, the close box):
// closing ends the wait at once. An operation that has run for half a second shows the busy
// cursor while it waits.
class BusyWait : public QObject, public host::AnswerWaiting
{
public:
    // `beforePainting` runs as the first wait that paints begins: the window shows itself
    // there while it starts.
    BusyWait(QDialog &window, const QAbstractButton &quit, const HandlerGuard &guard,
        std::function<void()> beforePainting);
    ~BusyWait() override;
    BusyWait(const BusyWait &) = delete;
    BusyWait &operator=(const BusyWait &) = delete;

    bool waitFor(host::PendingAnswer &answer, QDeadlineTimer deadline) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool closes(const QKeyEvent &key) const;
    // Whether `event`, user input to `watched`, is what the wait lets through: a click on Quit.
    bool letThrough(QObject *watched, QEvent *event) const;

    QDialog &window;
    const QAbstractButton &quit;
    const HandlerGuard &guard;
    std::function<void()> beforePainting;
    int painting = 0; // waits in an event loop of their own, one within another
};

} // namespace ui
