#include "ui/HandlerGuard.h"

#include <QScopedValueRollback>
#include <utility>

namespace ui {

HandlerGuard::HandlerGuard(std::function<void()> followDrives)
    : followDrives(std::move(followDrives))
{ }

void HandlerGuard::run(const std::function<void()> &handler)
{
    runHandler(handler);
    followWaitingDrives();
}

void HandlerGuard::runUnlessBusy(const std::function<void()> &handler)
{
    if (depth == 0)
        run(handler);
}

void HandlerGuard::drivesChanged()
{
    drivesWaiting = true;
    followWaitingDrives();
}

void HandlerGuard::runHandler(const std::function<void()> &handler)
{
    if (depth == 0)
        started.start();
    // However the handler ends: a count left raised would stop every later tick and change.
    const QScopedValueRollback running(depth, depth + 1);
    handler();
}

// Following a change is a handler too: a change that arrives from a box its reload opened
// waits for it, and is followed next.
void HandlerGuard::followWaitingDrives()
{
    while (depth == 0 && drivesWaiting) {
        drivesWaiting = false;
        runHandler(followDrives);
    }
}

} // namespace ui
