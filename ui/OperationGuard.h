#pragma once

#include <QElapsedTimer>
#include <functional>

namespace ui {

// Events run one at a time. An operation (an event's handler) may open a message box or a
// dialog, whose event loop delivers more events before the operation has returned: a tick
// that falls inside it is left to the next tick, and a drive list change waits until the
// operation has returned. Everything that must not run inside an operation asks here.
class OperationGuard
{
public:
    // `followDrives` brings the window in line with a changed drive list.
    explicit OperationGuard(std::function<void()> followDrives);

    // Runs an event's handler as an operation. Operations nest (a check box's display rule
    // runs inside the operation that set the box); once the outermost has returned, a drive
    // list change that arrived meanwhile is followed.
    void run(const std::function<void()> &handler);
    // The tick: runs `handler` as an operation unless one is running.
    void runUnlessBusy(const std::function<void()> &handler);
    // The drive list changed: followed now, or once the running operation has returned.
    // Changes that arrive while one waits are followed together, once.
    void drivesChanged();
    // How long the running operation has been running, in ms; 0 when none runs.
    qint64 runningFor() const { return depth > 0 ? started.elapsed() : 0; }

private:
    void runOperation(const std::function<void()> &handler);
    void followWaitingDrives();

    std::function<void()> followDrives;
    int depth = 0;
    QElapsedTimer started; // when the outermost running operation began
    bool drivesWaiting = false;
};

} // namespace ui
