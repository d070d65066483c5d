#pragma once

#include "host/files/FileFaults.h"
#include "host/files/FileSeam.h"
#include "host/files/MediumWorker.h"

namespace host {

// The platform seam (FileSeam.h) with every call on a medium made on that medium's
// worker: opening the drive's root, looking names up, opening, reading, writing, flushing,
// putting in place and removing, and closing each object again as it is destroyed. Each call has
// its own deadline (answerTime(); a flush that much and a second more per MiB it has to write), so
// a long copy that keeps going never fails while a call that hangs does, with DriveDoesNotAnswer. A
// call given up on keeps the objects it works on until it returns, and what the caller's failure
// path then does with them is done after it. The folders are listed through `listings`, as
// openDrive() lists them; the calls meet the `faults` a test arms.
// How long a flush of a file with `written` bytes may take: answerTime() and a second more per
// MiB, since it may have all of them still to write.
std::chrono::milliseconds flushTime(qint64 written);

std::unique_ptr<OpenedDrive> openDriveOn(std::shared_ptr<MediumWorker> worker, const Drive &drive,
    std::shared_ptr<Listings> listings, std::shared_ptr<FileFaults> faults = nullptr);

// A drive's root and a file in it opened, as openDriveOn() and its openFile() open them,
// started now without waiting and taken later.
class FileOpenedAhead
{
public:
    FileOpenedAhead(std::shared_ptr<MediumWorker> worker, const Drive &drive,
        std::shared_ptr<Listings> listings, const PathNames &names,
        std::shared_ptr<FileFaults> faults = nullptr);

    struct Opened
    {
        std::unique_ptr<OpenedDrive> root;
        std::unique_ptr<InputFile> file; // none where opening it failed, as `failure` says
        std::exception_ptr failure;
    };
    // Waits for them as a call is waited for; throws where the root did not open.
    Opened take();

private:
    struct OnWorker
    {
        std::shared_ptr<OpenedDrive> root;
        std::shared_ptr<InputFile> file;
        std::exception_ptr failure;
    };

    std::shared_ptr<MediumWorker> worker;
    MediumWorker::Started<OnWorker> opening;
};

} // namespace host
