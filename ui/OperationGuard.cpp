#include "ui/OperationGuard.h"

#include <utility>

namespace ui {

OperationGuard::OperationGuard(std::function<void()> followDrives)
    : followDrives(std::move(followDrives))
{ }

void OperationGuard::run(const std::function<void()> &handler)
{
    runOperation(handler);
    followWaitingDrives();
}

void OperationGuard::runUnlessBusy(const std::function<void()> &handler)
{
    if (depth == 0)
        run(handler);
}

void OperationGuard::drivesChanged()
{
    drivesWaiting = true;
    followWaitingDrives();
}

void OperationGuard::runOperation(const std::function<void()> &handler)
{
    // However the handler ends: a count left raised would stop every later tick and change.
    struct Running
    {
        int &depth;
        Running(int &depth, QElapsedTimer &started)
            : depth(depth)
        {
            if (depth++ == 0)
                started.start();
        }
        ~Running() { --depth; }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;
    } running(depth, started);
    handler();
}

// Following a change is an operation too: a change that arrives from a box its reload
// opened waits for it, and is followed next.
void OperationGuard::followWaitingDrives()
{
    while (depth == 0 && drivesWaiting) {
        drivesWaiting = false;
        runOperation(followDrives);
    }
}

} // namespace ui
