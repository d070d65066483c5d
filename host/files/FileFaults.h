#pragma once

#include "host/Failure.h"
#include "host/files/FileSeam.h"

#include <QMutex>
#include <QSemaphore>
#include <cerrno>
#include <optional>

namespace host {

// Failures that a test makes the file services meet at a chosen platform call, where no real
// medium fails at will: the second of two new files failing to go in place, say, or the n-th
// call on the platform seam failing, not answering, or answering only once given up on. Only
// the tests' host arms one (DriveFilesHost keeps the arming protected); the program never does.
class FileFaults
{
public:
    // The `nth` commit of a new file from now on (1 for the next) fails with `failure`
    // instead of going in place.
    void failCommit(int nth, const Failure &failure)
    {
        commitsBefore = nth - 1;
        commitFailure = failure;
    }

    // Before each commit: throws the failure armed for this one.
    void beforeCommit()
    {
        if (!commitFailure)
            return;
        if (commitsBefore-- > 0)
            return;
        const QString description = commitFailure->description();
        commitFailure.reset();
        throw Failure(description);
    }

    // How a call on the platform seam meets its fault: it fails with EIO; it is held until
    // letGo() and then fails with EIO, as a medium that never answered and came back broken;
    // or it is held until letGo() and then done, as a medium that answers late.
    enum class CallFault { Error, NotAnswering, Late };

    // From now on the platform seam counts its calls, made through a drive opened after this,
    // only those of the function `only` where given ("list"), and the `nth` (1 for the next)
    // meets `fault`; 0 arms none and only counts.
    void failCall(int nth, CallFault fault, QByteArrayView only = {})
    {
        const QMutexLocker lock(&mutex);
        counting = true;
        callsMade = 0;
        failing = nth;
        callFault = fault;
        counted = only.toByteArray();
    }
    // How many calls have been made since failCall().
    int calls() const
    {
        const QMutexLocker lock(&mutex);
        return callsMade;
    }
    // Lets a held call go on.
    void letGo() { held.release(); }

    // Whether calls are counted: a drive opened now goes through withFaults().
    bool countsCalls() const
    {
        const QMutexLocker lock(&mutex);
        return counting;
    }
    // Before each call on the platform seam, on the medium's worker: `call` names its function.
    void beforeCall(QByteArrayView call)
    {
        CallFault fault = CallFault::Error;
        {
            const QMutexLocker lock(&mutex);
            if (!counted.isEmpty() && call != counted)
                return;
            if (++callsMade != failing)
                return;
            fault = callFault;
        }
        if (fault != CallFault::Error)
            held.tryAcquire(1, HeldAtMost);
        if (fault != CallFault::Late)
            throw Failure::fromErrno(EIO);
    }

private:
    // A test that never lets its call go must not keep the worker forever.
    static constexpr int HeldAtMost = 30'000; // ms

    int commitsBefore = 0;
    std::optional<Failure> commitFailure;

    mutable QMutex mutex;
    bool counting = false;
    int callsMade = 0;
    int failing = 0;
    CallFault callFault = CallFault::Error;
    QByteArray counted;
    QSemaphore held;
};

// `drive` with every call on it and on what it opens or makes preceded by
// faults->beforeCall().
std::unique_ptr<OpenedDrive> withFaults(
    std::unique_ptr<OpenedDrive> drive, std::shared_ptr<FileFaults> faults);

} // namespace host
