/*
 * Keeps the list of drives in step with the kernel's mount table. The constructor opens the table,
 * reads it once without a signal, then watches the same descriptor. Each notification runs
 * refresh(), which gives the parsed volumes their letters and compares the outcome with the stored
 * list; a difference alone emits changed(). drives() and current() answer from that stored list.
 */
#include "host/DriveList.h"

#include "host/linux/DriveLetters.h"
#include "host/linux/MountTable.h"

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
    // The descriptor stays open between calls, so its offset is still where the last read ended.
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

// The slash test keeps "/media/usb" from holding "/media/usb2". The index is in range, since an
// equal path has already matched.
bool holds(const QString &mountPoint, const QString &path)
{
    return mountPoint == QLatin1String("/") || path == mountPoint
        || (path.startsWith(mountPoint) && path[mountPoint.size()] == QLatin1Char('/'));
}

} // namespace

class DriveList::Private
{
public:
    ~Private()
    {
        // The notifier must go before the descriptor it watches is closed.
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }

    // Reads the mount table again; false when the drives stayed the same.
    bool refresh()
    {
        // Without a mount table the system's root is still there.
        QByteArray text;
        if (fd >= 0) {
            std::optional<QByteArray> read = readMountInfo(fd);
            // A failed read keeps the old drives; going on with empty text would free the letters
            // of mounted volumes.
            if (!read)
                return false;
            text = std::move(*read);
        }
        QList<Drive> now = letters.update(driveVolumes(parseMountInfo(text), readDiskLabels()));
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
    const QString workingDirectory = QDir::currentPath();
    const Drive *best = nullptr;
    // Mounts nest, so the longest mount point wins: for "/media/usb/docs", "/media/usb" (10
    // characters) beats "/" (1).
    for (const Drive &drive : std::as_const(d->drives)) {
        if (holds(drive.mountPoint, workingDirectory)
            && (!best || drive.mountPoint.size() > best->mountPoint.size()))
            best = &drive;
    }
    if (best)
        return *best;
    return d->drives.value(0, Drive {QLatin1Char('c'), {}, QStringLiteral("/")});
}

} // namespace host
