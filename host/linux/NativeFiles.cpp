#include "host/NativeFiles.h"

#include "host/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr mode_t PermissionBits = 0777;
// What open() gives a new file before the umask: the usual mode of a new file.
constexpr mode_t NewFileMode = 0666;
constexpr int TemporaryNameAttempts = 16;

Failure failureFor(int error)
{
    switch (error) {
    case ENOENT:
        return Failure(QString::fromLatin1(NoSuchFile));
    case EISDIR:
        return Failure(QString::fromLatin1(NotRegularFile));
    default:
        return Failure::fromErrno(error);
    }
}

[[noreturn]] void throwErrno()
{
    throw failureFor(errno);
}

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

// A name beside `destination` that no directory listing shows by default.
QString temporaryNameFor(const QString &destination)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(8, Qt::Uninitialized);
    for (QChar &c : suffix)
        c = QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    const QFileInfo info(destination);
    return info.path() + QLatin1String("/.") + info.fileName() + QLatin1Char('.') + suffix;
}

} // namespace

InputFile::InputFile(const QString &path)
{
    // Non-blocking, so that a FIFO or device is opened at once and can be refused.
    fd = ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throwErrno();
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw failureFor(error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Failure(QString::fromLatin1(NotRegularFile));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

InputFile::~InputFile()
{
    ::close(fd);
}

qsizetype InputFile::read(char *data, qsizetype size)
{
    for (;;) {
        const ssize_t got = ::read(fd, data, size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throwErrno();
    }
}

bool InputFile::isAt(const QString &path) const
{
    struct stat here;
    struct stat there;
    if (::fstat(fd, &here) != 0 || ::lstat(nativeName(path).constData(), &there) != 0)
        return false;
    return here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

ReplacementFile::ReplacementFile(const QString &destination)
    : destination(destination)
{
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        const QString candidate = temporaryNameFor(destination);
        // O_EXCL never opens an existing entry, nor follows a link planted at the name.
        fd = ::open(nativeName(candidate).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, NewFileMode);
        if (fd >= 0) {
            temporary = candidate;
            return;
        }
        if (errno != EEXIST)
            throwErrno();
    }
    throw failureFor(EEXIST);
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A regular file that takes no byte at all has no room left for it.
            const int error = written < 0 ? errno : ENOSPC;
            discard();
            throw failureFor(error);
        }
        data += written;
        left -= written;
    }
}

void ReplacementFile::commit()
{
    const QByteArray target = nativeName(destination);
    // The replaced file's permissions, or those open() gave the temporary file under the
    // umask. Media without Unix permissions refuse the change; their files share one mode.
    struct stat old;
    struct stat fresh;
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) && ::fstat(fd, &fresh) == 0
        && (fresh.st_mode & PermissionBits) != (old.st_mode & PermissionBits)) {
        ::fchmod(fd, old.st_mode & PermissionBits);
    }

    int error = 0;
    if (::fsync(fd) != 0)
        error = errno;
    // Delayed write errors surface at close; the descriptor is gone either way.
    if (::close(fd) != 0 && errno != EINTR && error == 0)
        error = errno;
    fd = -1;
    if (error == 0 && ::rename(nativeName(temporary).constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        discard();
        throw failureFor(error);
    }
    temporary.clear();

    // Makes the rename itself durable before the medium may be pulled; not every file system
    // can sync a folder, and the new file is in place either way.
    const int folder = ::open(
        nativeName(QFileInfo(destination).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ReplacementFile::discard() noexcept
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.isEmpty()) {
        ::unlink(nativeName(temporary).constData());
        temporary.clear();
    }
}

EntryKind entryKind(const QString &path)
{
    struct stat status;
    if (::lstat(nativeName(path).constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return EntryKind::Missing;
        throwErrno();
    }
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    if (S_ISLNK(status.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Directory;
    return EntryKind::Other;
}

void removeEntry(const QString &path)
{
    if (::unlink(nativeName(path).constData()) != 0)
        throwErrno();
}

} // namespace host
