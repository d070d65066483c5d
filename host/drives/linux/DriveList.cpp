#include "host/drives/DriveList.h"

#include "host/drives/DrivePaths.h"
#include "host/drives/linux/DriveLetters.h"
#include "host/drives/linux/MountTable.h"
#include "host/files/linux/LinuxFileSeam.h"

#include <QDir>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace host {

namespace {

constexpr char MountInfo[] = "/proc/self/mountinfo";

// The whole mount table, read afresh from the start; none when reading fails.
std::optional<QByteArray> readMountInfo(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    QByteArray text;
    char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return std::nullopt;
        if (length == 0)
            return text;
        text.append(buffer, length);
    }
}

} // namespace

class DriveList::Private
{
public:
    ~Private()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }

    // Reads the mount table again; false when the drives stayed the same. Without a
    // readable table the system's root is still there; one that fails to read later leaves
    // the drives as they were.
    bool refresh()
    {
        const std::optional<QByteArray> text = fd >= 0 ? readMountInfo(fd) : std::nullopt;
        if (!text && !drives.isEmpty())
            return false;
        QList<Drive> now = letters.update(
            driveVolumes(parseMountInfo(text.value_or(QByteArray())), readDiskLabels()));
        if (now == drives)
            return false;
        drives = std::move(now);
        return true;
    }

    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    DriveLetters letters;
    QList<Drive> drives;
};

DriveList::DriveList(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->fd = ::open(MountInfo, O_RDONLY | O_CLOEXEC);
    d->refresh();
    if (d->fd < 0)
        return;
    // The kernel flags the table as changed by POLLPRI | POLLERR, so no timer is needed.
    d->notifier = std::make_unique<QSocketNotifier>(d->fd, QSocketNotifier::Exception);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (d->refresh())
            Q_EMIT changed();
    });
}

DriveList::~DriveList() = default;

QList<Drive> DriveList::drives() const
{
    return d->drives;
}

Drive DriveList::current() const
{
    // c:, first in the list, holds every path; a deeper mount point holding it wins.
    const ClosestDrive holder = closestDrive(
        d->drives, pathNames(QDir::currentPath(), NativeSeparators),
        [](const Drive &drive) {
            return std::optional(pathNames(drive.mountPoint, NativeSeparators));
        },
        Qt::CaseSensitive);
    return holder.drive ? *holder.drive : d->drives.value(0);
}

} // namespace host
