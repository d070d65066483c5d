#include "host/files/MediumThread.h"
#include "host/files/linux/LinuxFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

// Writing in an open folder: new files made unnamed or under a temporary name, given the mode and
// owner of the file they replace, and put in place, undone or settled; leftovers of killed saves.

namespace {

constexpr mode_t PermissionBits = 0777;
// What a new file is created with before the umask: the usual mode of a new file where it
// replaces nothing, and the owner's alone while it is written beside a file it replaces, whose
// mode it takes once complete. It is never readable more widely than that file.
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PrivateFileMode = 0600;

// Whether a failed chown() only says that the owner cannot be kept: the process lacks the
// privilege (EPERM), or the medium keeps no owners it lets be set (FUSE and similar file
// systems answer EOPNOTSUPP, ENOSYS or EINVAL).
bool ownerRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Written through its own descriptor, which holds a lock on it for as long as it lives, so that
// another save clearing the leftovers of killed ones passes it by. Put in place by renaming
// within the open folder; an unnamed one is first linked there under a temporary name.
class LinuxReplacement : public Replacement
{
public:
    LinuxReplacement(std::shared_ptr<const LinuxFolder> folder, Fd fd, Name target, Name temporary)
        : folder(std::move(folder))
        , fd(std::move(fd))
        , target(std::move(target))
        , temporary(std::move(temporary))
    {
        // Fresh, so no other holds it; where the medium keeps no locks, nothing is lost but
        // the guard against another save sweeping it away, which then fails that save only.
        ::flock(this->fd.get(), LOCK_EX | LOCK_NB);
    }

    ~LinuxReplacement() override
    {
        if (state == State::Staged && !temporary.isEmpty())
            ::unlinkat(folder->get(), temporary.constData(), 0);
    }

    qsizetype write(QByteArrayView bytes) override
    {
        expectMediumWorker();
        for (;;) {
            const ssize_t written = ::write(fd.get(), bytes.data(), size_t(bytes.size()));
            if (written >= 0)
                return written;
            if (errno != EINTR)
                fail(errno);
        }
    }

    void flush() override
    {
        expectMediumWorker();
        keepOwnerAndMode();
        if (::fsync(fd.get()) != 0)
            fail(errno);
    }

    void commit() override
    {
        expectMediumWorker();
        // A folder made there since the lookup is not swapped away.
        if (const std::optional<struct stat> old = statusAt(at(), target);
            old && S_ISDIR(old->st_mode))
            failWith(NotRegularFile);
        if (temporary.isEmpty())
            linkUnderTemporaryName();
        if (::renameat2(at(), temporary.constData(), at(), target.constData(), RENAME_EXCHANGE)
            == 0) {
            state = State::Exchanged; // the old file is at the temporary name now
            park(temporary);
            return;
        }
        if (errno == EINVAL || errno == ENOSYS) { // a file system that cannot swap entries
            moveAsideAndIn();
            return;
        }
        if (errno != ENOENT)
            fail(errno);
        // Nothing to replace.
        if (::renameat(at(), temporary.constData(), at(), target.constData()) != 0)
            fail(errno);
        state = State::Fresh;
    }

    void undo() override
    {
        expectMediumWorker();
        const Fd unparked = std::move(parked); // the old file is put back, or stays where it is
        switch (std::exchange(state, State::Undone)) {
        case State::Exchanged:
            if (::renameat2(at(), temporary.constData(), at(), target.constData(), RENAME_EXCHANGE)
                != 0)
                fail(errno);
            removeAt(temporary); // the new file, back at its temporary name
            break;
        case State::Aside:
            if (::renameat(at(), aside.constData(), at(), target.constData()) != 0)
                fail(errno);
            break;
        case State::Fresh:
            removeAt(target);
            break;
        case State::Staged:
        case State::Undone:
        case State::Settled:
            break;
        }
    }

    void settle() override
    {
        expectMediumWorker();
        const Fd unparked = std::move(parked);
        switch (std::exchange(state, State::Settled)) {
        case State::Exchanged:
            removeAt(temporary);
            break;
        case State::Aside:
            removeAt(aside);
            break;
        case State::Staged:
        case State::Fresh:
        case State::Undone:
        case State::Settled:
            break;
        }
        folder->sync();
    }

private:
    enum class State { Staged, Exchanged, Aside, Fresh, Undone, Settled };

    int at() const { return folder->get(); }

    void removeAt(const Name &name) const
    {
        if (::unlinkat(at(), name.constData(), 0) != 0 && errno != ENOENT)
            fail(errno);
    }

    // The complete file gets its name only now, through the descriptor's entry in /proc.
    void linkUnderTemporaryName()
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        temporary = underFreshName(target, [&](const Name &name) {
            if (::linkat(AT_FDCWD, self.constData(), at(), name.constData(), AT_SYMLINK_FOLLOW)
                == 0)
                return true;
            if (errno != EEXIST)
                fail(errno);
            return false;
        });
    }

    // Where the file system cannot swap two entries: the old file is renamed aside first, the
    // new one in after it, and on failure the old one back.
    void moveAsideAndIn()
    {
        bool kept = false;
        const Name name = underFreshName(target, [&](const Name &candidate) {
            if (statusAt(at(), candidate))
                return false;
            if (::renameat(at(), target.constData(), at(), candidate.constData()) == 0)
                kept = true;
            // Nothing there after all: FUSE media may still show a name removed by another
            // spelling of it for a while.
            else if (errno != ENOENT)
                fail(errno);
            return true;
        });
        if (::renameat(at(), temporary.constData(), at(), target.constData()) != 0) {
            const int error = errno;
            if (kept)
                ::renameat(at(), name.constData(), at(), target.constData());
            fail(error);
        }
        if (kept) {
            aside = name;
            park(aside);
        }
        state = kept ? State::Aside : State::Fresh;
    }

    // The old file, parked under a temporary name until undo() puts it back or settle() removes
    // it, is locked as a file being written is: another save clearing the leftovers of killed
    // ones passes it by, so a save that still has to put it back always can.
    void park(const Name &name)
    {
        parked = Fd(::openat(
            at(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (parked.isOpen())
            ::flock(parked.get(), LOCK_EX | LOCK_NB);
    }

    // The replaced file's owner and group where the process may set them (changing the owner
    // takes privilege, the group membership), then its permissions; else those it was created
    // with. Media without Unix permissions refuse the change;
    // their files share one mode and owner.
    void keepOwnerAndMode()
    {
        const std::optional<struct stat> old = statusAt(at(), target);
        if (!old || !S_ISREG(old->st_mode))
            return;
        const struct stat fresh = statusOf(fd.get());
        if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid)
            && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
            // Not allowed to give the file away: the group alone, where the process is in it.
            if (!ownerRefused(errno)
                || (::fchown(fd.get(), uid_t(-1), old->st_gid) != 0 && !ownerRefused(errno))) {
                fail(errno);
            }
        }
        // Changing the owner may have cleared bits: compare with the mode as it is now.
        if ((statusOf(fd.get()).st_mode & PermissionBits) != (old->st_mode & PermissionBits))
            ::fchmod(fd.get(), old->st_mode & PermissionBits);
    }

    std::shared_ptr<const LinuxFolder> folder;
    Fd fd;
    Name target;
    Name temporary; // its name in the folder, once it has one
    Name aside; // where the old file waits, when it was renamed aside
    Fd parked; // the old file while it waits, locked
    State state = State::Staged;
};

// Whether a file is there to be replaced: then the new one is its owner's alone until it takes
// that file's mode.
mode_t creationMode(int folder, const Name &target)
{
    const std::optional<struct stat> old = statusAt(folder, target);
    return old && S_ISREG(old->st_mode) ? PrivateFileMode : NewFileMode;
}

} // namespace

std::unique_ptr<Replacement> LinuxFolder::createUnnamed(const Name &target)
{
    expectMediumWorker();
    // A folder removed meanwhile takes no new file. ext4 refuses an unnamed one there with
    // EPERM, which would read as a matter of rights.
    if (statusOf(fd.get()).st_nlink == 0)
        fail(ENOENT);
    Fd file(::openat(fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(get(), target)));
    if (!file.isOpen()) {
        // The file system has no unnamed files (EOPNOTSUPP), or the kernel knows none and took
        // the flag for a folder to open (EISDIR).
        if (errno == EOPNOTSUPP || errno == EISDIR)
            return nullptr;
        fail(errno);
    }
    return std::make_unique<LinuxReplacement>(shared_from_this(), std::move(file), target, Name());
}

std::unique_ptr<Replacement> LinuxFolder::createNamed(const Name &name, const Name &target)
{
    expectMediumWorker();
    // O_EXCL never opens an existing entry, nor follows a link planted at the name.
    Fd file(::openat(fd.get(), name.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
        creationMode(get(), target)));
    if (!file.isOpen()) {
        if (errno == EEXIST)
            return nullptr;
        fail(errno);
    }
    return std::make_unique<LinuxReplacement>(shared_from_this(), std::move(file), target, name);
}

void LinuxFolder::remove(const Name &name)
{
    expectMediumWorker();
    if (::unlinkat(fd.get(), name.constData(), 0) != 0)
        fail(errno);
}

// A save that still writes its temporary file holds a lock on it (LinuxReplacement); one that was
// killed holds nothing any more.
void LinuxFolder::removeLeftover(const Name &name)
{
    expectMediumWorker();
    const std::optional<struct stat> status = statusAt(fd.get(), name);
    if (!status || !S_ISREG(status->st_mode))
        return;
    const Fd file(::openat(
        fd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || idOf(statusOf(file.get())) != idOf(*status)
        || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    remove(name);
}

// Not every file system can sync a folder, and the entries are in place either way.
void LinuxFolder::sync() const
{
    const Fd folder(::openat(fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
}

Failure mediumFull()
{
    return Failure::fromErrno(ENOSPC);
}

} // namespace host
