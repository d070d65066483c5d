// Opens a drive's root first on a medium's worker, which serves, then on the main thread, which
// a build that checks where calls on a medium are made ends with its message.
#include "host/files/FileSeam.h"
#include "host/files/MediumWorker.h"

#include <QDir>
#include <cstdio>

int main()
{
    try {
        const host::Drive drive {u'e', {}, QDir::tempPath()};
        host::MediumWorker worker;
        worker.call([&] { host::openDrive(drive); });
        std::puts("opened on its worker");
        std::fflush(stdout);
        host::openDrive(drive);
        std::puts("opened off its worker");
    } catch (const host::Failure &failure) {
        std::printf("%s\n", failure.what());
        return 1;
    }
    return 0;
}
