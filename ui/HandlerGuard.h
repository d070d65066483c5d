#pragma once

#include <QElapsedTimer>
#include <functional>

namespace ui {

// Events run one at a time. A handler may open a message box or a dialog, or wait for a
// medium, whose event loop delivers more events before the handler has returned: a tick that
// falls inside it is left to the next tick, and a drive list change waits until the handler
// has returned. Everything that must not run inside a handler asks here.
class HandlerGuard
{
public:
    // `followDrives` brings the window in line with a changed drive list.
    explicit HandlerGuard(std::function<void()> followDrives);

    // Runs an event's handler. Handlers nest (a check box's display rule runs inside the
    // handler that set the box); once the outermost has returned, a drive list change that
    // arrived meanwhile is followed.
    void run(const std::function<void()> &handler);
    // The tick: runs `handler` unless a handler is running.
    void runUnlessBusy(const std::function<void()> &handler);
    // The drive list changed: followed now, or once the running handler has returned.
    // Changes that arrive while one waits are followed together, once.
    void drivesChanged();
    // How long the running handler has been running, in ms; 0 when none runs.
    qint64 runningFor() const { return depth > 0 ? started.elapsed() : 0; }

private:
    void runHandler(const std::function<void()> &handler);
    void followWaitingDrives();

    std::function<void()> followDrives;
    int depth = 0;
    QElapsedTimer started; // when the outermost running handler began
    bool drivesWaiting = false;
};

} // namespace ui
