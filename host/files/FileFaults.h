#pragma once

#include "host/Failure.h"

#include <optional>

namespace host {

// Failures that a test makes the file services meet at a chosen platform call, where no real
// medium fails at will: the second of two new files failing to go in place, say. Only the
// tests' host arms one (DriveFilesHost keeps the arming protected); the program never does.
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

private:
    int commitsBefore = 0;
    std::optional<Failure> commitFailure;
};

} // namespace host
