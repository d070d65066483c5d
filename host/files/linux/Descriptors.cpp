/*
 * Turns failed system calls into thrown Failures and wraps the stat calls, so that a caller gets a
 * status or an exception, with a missing entry the one error statusAt() returns as a value.
 */
#include "host/files/linux/Descriptors.h"

#include "host/Failure.h"

#include <cerrno>
#include <fcntl.h>

namespace host {

namespace {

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

} // namespace

[[noreturn]] void fail(int error)
{
    throw failureFor(error);
}

[[noreturn]] void failWith(const char *description)
{
    throw Failure(QString::fromLatin1(description));
}

FileIdentity idOf(const struct stat &status)
{
    // An inode number is unique only within its file system, so the device must go with it.
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

struct stat statusOf(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        fail(errno);
    return status;
}

std::optional<struct stat> statusAt(int folder, const Name &name)
{
    struct stat status = {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status;
    // Only ENOENT means absent; EACCES or ENOTDIR, say, leaves that unanswered and is thrown.
    if (errno != ENOENT)
        fail(errno);
    return std::nullopt;
}

} // namespace host
