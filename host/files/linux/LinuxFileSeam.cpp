#include "host/files/linux/LinuxFileSeam.h"

#include "host/drives/DrivePaths.h"
#include "host/files/MediumThread.h"
#include "host/files/linux/LinuxFolder.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host {

// Resolution beneath a drive's root: the kernel's own where it serves, else the walk, which
// matches names case-insensitively from the operation's listings; files opened for reading, and
// folders kept open for what is written in them (LinuxReplacement.cpp).

namespace {

// As many links as the kernel follows in one path before giving up. A name swapped for a link
// while the walk stands before it counts as one more, so a race ends in ELOOP, never loops.
constexpr int MaxLinks = 40;

EntryKind kindOf(const struct stat &status)
{
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    if (S_ISLNK(status.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Directory;
    return EntryKind::Other;
}

// Whether the file lies on one of the kernel's interfaces that look like files, which are never
// read: reading one may block forever (/proc/kmsg), never end, or tell what is not the
// medium's (/proc/self/environ). devtmpfs (/dev) reports
// tmpfs's type and cannot be told apart; its entries are devices, which are refused anyway.
bool onKernelInterface(int fd)
{
    struct statfs system = {};
    if (::fstatfs(fd, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case OPENPROM_SUPER_MAGIC:
    case USBDEVICE_SUPER_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
        return true;
    default:
        return false;
    }
}

// Every name in the folder, or the listing's own failure. Exact names are looked up before a
// folder is listed, so one that cannot be listed only fails the names that are not there as
// spelt.
QList<Name> listFolder(int folder)
{
    QList<Name> names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        fail(error);
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const Name name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        fail(error);
    return names;
}

// A name of a folder as the folder holds it, and what is there.
struct Found
{
    Name name;
    std::optional<struct stat> status; // none when missing
};

// When a folder last changed, as its descriptor tells: a name that came or went since then
// changed it.
struct Stamp
{
    struct timespec modified = {};
    struct timespec changed = {};

    bool operator==(const Stamp &other) const
    {
        const auto same = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return same(modified, other.modified) && same(changed, other.changed);
    }
};

Stamp stampOf(int folder)
{
    const struct stat status = statusOf(folder);
    return {status.st_mtim, status.st_ctim};
}

// The operation's listings as the walk reads them. A listing answers that a name is missing in
// every spelling, without asking the medium, only while its folder is unchanged since it was
// taken; else the exact name is looked up, so one made since is found as itself.
class WalkListings
{
public:
    explicit WalkListings(Listings &listings)
        : listings(listings)
    { }

    QList<Name> spellingsOf(int folder, const FileIdentity &id, const Name &name)
    {
        return listings.spellingsOf(id, name, [&] {
            stamps.insert(id, stampOf(folder));
            return listFolder(folder);
        });
    }

    bool lacks(int folder, const FileIdentity &id, const Name &name)
    {
        const auto stamp = stamps.constFind(id);
        if (stamp == stamps.cend() || !listings.isListed(id) || !(*stamp == stampOf(folder)))
            return false;
        return spellingsOf(folder, id, name).isEmpty();
    }

private:
    Listings &listings;
    QHash<FileIdentity, Stamp> stamps; // when each folder listed here was listed
};

// What `name` means in `folder`: the exact entry where it exists; else (unless `exact`) the
// first in byte order of those matching it case-insensitively that is still there; the name
// itself when neither exists.
Found lookUp(
    int folder, const FileIdentity &folderId, const Name &name, bool exact, WalkListings &listings)
{
    if (!exact && listings.lacks(folder, folderId, name))
        return {name, std::nullopt};
    if (const std::optional<struct stat> status = statusAt(folder, name))
        return {name, status};
    if (!exact) {
        for (const Name &spelling : listings.spellingsOf(folder, folderId, name)) {
            if (const std::optional<struct stat> status = statusAt(folder, spelling))
                return {spelling, status};
        }
    }
    return {name, std::nullopt};
}

// How many lookups openBeneath() has served.
std::atomic<quint64> kernelServed {0};

// Whether the walk may still find what openat2 refused: another spelling of a name (ENOENT),
// a link the kernel does not follow beneath a folder, an absolute one or a magic one (EXDEV,
// ELOOP), a rename racing with the lookup (EAGAIN), a path longer than one call takes.
bool walkMayFind(int error)
{
    return error == ENOENT || error == EXDEV || error == ELOOP || error == EAGAIN
        || error == ENAMETOOLONG;
}

// The kernel's own resolution beneath a folder (openat2, Linux 5.6): links are followed
// while they stay beneath it, magic links never. `flags` hold O_PATH, so what is found is
// only looked at, never opened; openat2 refuses every flag that O_PATH would ignore. An
// unopened descriptor leaves the lookup to the walk: where openat2 refused what the walk may
// still accept, and for good where the call itself is unavailable (an old kernel, or a
// sandbox that refuses it). Any other failure is the lookup's own.
Fd openBeneath(int folder, const PathNames &names, int flags)
{
    static std::atomic<bool> unavailable {false};
    if (names.isEmpty() || unavailable.load(std::memory_order_relaxed))
        return {};
    QByteArray path;
    for (const Name &name : names)
        path += (path.isEmpty() ? QByteArray() : QByteArray("/")) + name;
    open_how how = {};
    how.flags = quint64(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how);
    if (fd >= 0) {
        kernelServed.fetch_add(1, std::memory_order_relaxed);
        return Fd(int(fd));
    }
    if (errno == ENOSYS || errno == EPERM)
        unavailable.store(true, std::memory_order_relaxed);
    else if (!walkMayFind(errno))
        fail(errno);
    return {};
}

// A file to read is found through a descriptor that opens nothing (O_PATH, which `open` adds
// to its own flags), and refused unless it is a regular file on a real file system: a FIFO, a
// device or a kernel interface is never opened at all, as opening some devices does something
// of its own. The file checked is then opened for reading, non-blocking, through the
// descriptor's own entry in /proc/self/fd: that leads to the very file the descriptor holds,
// whatever its name has come to lead to meanwhile. An unopened descriptor when `open` found
// nothing (errno says why).
template<typename Open> Fd openRegular(Open open)
{
    const Fd found = open(O_PATH);
    if (!found.isOpen())
        return {};
    const struct stat status = statusOf(found.get());
    if (!S_ISREG(status.st_mode) || onKernelInterface(found.get()))
        failWith(NotRegularFile);
    const QByteArray held = "/proc/self/fd/" + QByteArray::number(found.get());
    Fd fd(::open(held.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen())
        fail(errno);
    return fd;
}

class LinuxInputFile : public InputFile
{
public:
    explicit LinuxInputFile(Fd opened)
        : fd(std::move(opened))
    {
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags != -1)
            ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    }

    qsizetype read(char *data, qsizetype size) override
    {
        expectMediumWorker();
        for (;;) {
            const ssize_t got = ::read(fd.get(), data, size_t(size));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                fail(errno);
        }
    }

    qint64 size() const override { return statusOf(fd.get()).st_size; }

    FileIdentity identity() const override { return idOf(statusOf(fd.get())); }

private:
    Fd fd;
};

Fd duplicate(int fd)
{
    Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        fail(errno);
    return copy;
}

// One step of a walk: a name to look up where the walk stands.
struct Step
{
    Name name;
    // Which of the names the walk was given it is; none for a name of a link's target, which
    // names entries exactly, as the kernel reads it.
    std::optional<qsizetype> given;
    // A name of an absolute link's target, read from the system's root: its ".." may pass
    // above the drive's root on the way back onto it by the mount point's own names.
    bool absolute = false;
};

QList<Step> stepsFor(const PathNames &names)
{
    QList<Step> steps;
    for (qsizetype i = 0; i < names.size(); ++i)
        steps.append({names[i], i, false});
    return steps;
}

// A walk down from a drive's root, the way the kernel resolves a path with RESOLVE_BENEATH,
// but matching each name case-insensitively where the exact one is missing. It holds the folder
// it stands in open, so no step looks up a path again, and only that one: of the folders above
// it, it keeps what they are, and ".." opens the folder's parent and must find that very folder.
class Walk
{
public:
    Walk(int root, FileIdentity rootId, const QList<Name> &mountNames, WalkListings &listings)
        : root(root)
        , rootId(rootId)
        , mountNames(mountNames)
        , listings(listings)
    { }

    // Goes through `names`: every one but the last must lead to a folder, which the walk
    // enters. Returns the last looked up where the walk then stands, a link there followed
    // when `followLast`; none when the names end in the folder itself (a link to "..").
    std::optional<Found> follow(const PathNames &names, bool followLast)
    {
        QList<Step> pending = stepsFor(names);
        named = names;
        while (!pending.isEmpty()) {
            const Step step = pending.takeFirst();
            const bool isLast = pending.isEmpty();
            if (step.name.isEmpty() || step.name == ".")
                continue;
            if (above) {
                climbAbove(step.name);
                continue;
            }
            if (step.name == "..") {
                leave(step);
                continue;
            }
            Found found = lookUp(folder(), folderId(), step.name, !step.given, listings);
            if (step.given)
                named[*step.given] = found.name;
            if (found.status && S_ISLNK(found.status->st_mode) && (!isLast || followLast)) {
                expandLink(found.name, pending, step);
                continue;
            }
            if (isLast)
                return found;
            if (!found.status)
                failWith(NoSuchFile);
            if (!S_ISDIR(found.status->st_mode))
                fail(ENOTDIR);
            if (!enter(found))
                retry(pending, step);
        }
        if (above)
            failWith(LeadsOutside);
        return std::nullopt;
    }

    // Enters the folders that `names` lead to: an empty name after them makes each of them
    // one to go through.
    void enterFolders(const PathNames &names) { follow(names + PathNames {Name()}, true); }

    int folder() const { return current.isOpen() ? current.get() : root; }
    FileIdentity folderId() const { return levels.empty() ? rootId : levels.back().id; }

    // The folders the walk stands in below the root, as the drive spells them.
    PathNames names() const
    {
        PathNames spelt;
        for (const Level &level : levels)
            spelt << level.name;
        return spelt;
    }

    // The names the walk was given, each as the drive spells it where the walk looked it up:
    // a link among them stays itself rather than becoming its target's names.
    const PathNames &givenNames() const { return named; }

    // The folder the walk stands in, held on its own.
    Fd takeFolder()
    {
        if (!current.isOpen())
            return duplicate(root);
        return std::move(current);
    }

private:
    struct Level
    {
        FileIdentity id;
        Name name;
    };

    // Opens the folder found where the walk stands; false when the entry is no longer a folder
    // (a second process swapped it for a file or a link meanwhile), which is then looked up
    // again. A folder swapped for another folder is entered as it is now: looking it up again
    // could only find that same folder, and what the walk keeps of it is what it opened.
    bool enter(const Found &found)
    {
        Fd fd(::openat(
            folder(), found.name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isOpen()) {
            if (errno == ENOTDIR || errno == ELOOP || errno == ENOENT)
                return false;
            fail(errno);
        }
        levels.push_back({idOf(statusOf(fd.get())), found.name});
        current = std::move(fd);
        return true;
    }

    // ".." in a link's target; the path's own ".." were taken back before the walk. Above the
    // root only an absolute target may go, and only along the mount point's names.
    void leave(const Step &step)
    {
        if (levels.empty()) {
            if (!step.absolute)
                failWith(LeadsOutside);
            if (!mountNames.isEmpty()) // "/.." is "/" itself
                above = mountNames.size() - 1;
            return;
        }
        levels.pop_back();
        if (levels.empty()) {
            current.reset();
            return;
        }
        // The parent as the kernel sees it now must be the folder the walk came through: a
        // folder moved elsewhere meanwhile fails, as the kernel's own resolution does.
        Fd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isOpen())
            fail(errno);
        if (idOf(statusOf(parent.get())) != levels.back().id)
            fail(EAGAIN);
        current = std::move(parent);
    }

    // A name of an absolute target while the walk stands above the drive's root, at the first
    // `above` names of its mount point: only those names lead back onto the drive.
    void climbAbove(const Name &name)
    {
        if (name == "..") {
            if (*above > 0)
                --*above;
            return;
        }
        if (name != mountNames[*above])
            failWith(LeadsOutside);
        if (++*above == mountNames.size())
            above.reset(); // at the root again
    }

    void countLink()
    {
        if (++links > MaxLinks)
            fail(ELOOP);
    }

    // The name was swapped for another entry between looking and opening: look again,
    // counted against the links so that a racing swap cannot keep the walk going.
    void retry(QList<Step> &pending, const Step &step)
    {
        countLink();
        pending.prepend(step);
    }

    // Puts the target of the link `name` (where the walk stands) before the pending steps. An
    // absolute target starts again from the system's root, above the drive's.
    void expandLink(const Name &name, QList<Step> &pending, const Step &step)
    {
        countLink();
        QByteArray target(256, Qt::Uninitialized);
        for (;;) {
            const ssize_t length
                = ::readlinkat(folder(), name.constData(), target.data(), size_t(target.size()));
            if (length < 0) {
                if (errno == EINVAL) { // no longer a link
                    pending.prepend(step);
                    return;
                }
                fail(errno);
            }
            if (length < target.size()) {
                target.truncate(length);
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.isEmpty())
            failWith(NoSuchFile);
        const bool absolute = target.startsWith('/');
        if (absolute) {
            levels.clear();
            current.reset();
            if (!mountNames.isEmpty())
                above = 0;
        }
        const QList<Name> targetNames = target.split('/');
        for (qsizetype i = targetNames.size() - 1; i >= 0; --i)
            pending.prepend({targetNames[i], std::nullopt, absolute});
    }

    int root;
    FileIdentity rootId;
    const QList<Name> &mountNames;
    WalkListings &listings;
    std::vector<Level> levels; // what the folders below the root that the walk stands in are
    Fd current; // the last of them, held open
    // While an absolute target passes above the root: how many of the mount point's names lead
    // to where the walk stands.
    std::optional<qsizetype> above;
    PathNames named;
    int links = 0;
};

// The names of a mount point, as an absolute link's target must pass them.
QList<Name> mountNamesOf(const QString &mountPoint)
{
    QList<Name> names;
    for (const QString &name : pathNames(mountPoint, NativeSeparators))
        names << QFile::encodeName(name);
    return names;
}

class LinuxDrive : public OpenedDrive
{
public:
    LinuxDrive(const Drive &drive, std::shared_ptr<Listings> listings)
        : root(::open(
            QFile::encodeName(drive.mountPoint).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        , mountNames(mountNamesOf(drive.mountPoint))
        , listings(std::move(listings))
        , walkListings(*this->listings)
    {
        if (!root.isOpen())
            fail(errno);
        const struct stat status = statusOf(root.get());
        if (drive.device != 0 && quint64(status.st_dev) != drive.device)
            failWith(MediumGone);
        rootId = idOf(status);
    }

    std::unique_ptr<InputFile> openFile(const PathNames &names) override
    {
        expectMediumWorker();
        // A first name that the root's listing lacks in every spelling needs no lookup at all.
        if (!names.isEmpty() && walkListings.lacks(root.get(), rootId, names.first()))
            failWith(NoSuchFile);
        if (Fd fd = openRegular([&](int flags) { return openBeneath(root.get(), names, flags); });
            fd.isOpen()) {
            return std::make_unique<LinuxInputFile>(std::move(fd));
        }
        Walk walk = walker();
        const std::optional<Found> found = walk.follow(names, true);
        if (!found || (found->status && !S_ISREG(found->status->st_mode)))
            failWith(NotRegularFile);
        if (!found->status)
            failWith(NoSuchFile);
        Fd fd = openRegular([&](int flags) {
            return Fd(
                ::openat(walk.folder(), found->name.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
        });
        if (!fd.isOpen())
            fail(errno);
        return std::make_unique<LinuxInputFile>(std::move(fd));
    }

    // By the walk, which knows the names of the folders it went through.
    FoundFolder folder(const PathNames &names) override
    {
        expectMediumWorker();
        Walk walk = walker();
        walk.enterFolders(names);
        const FileIdentity id = walk.folderId();
        return {std::make_shared<LinuxFolder>(walk.takeFolder(), id), walk.names()};
    }

    PathNames resolve(const PathNames &names) override
    {
        expectMediumWorker();
        Walk walk = walker();
        const std::optional<Found> found = walk.follow(names, true);
        if (found && !found->status)
            failWith(NoSuchFile);
        PathNames resolved = walk.names();
        if (found)
            resolved << found->name;
        return resolved;
    }

    PathNames spelt(const PathNames &names)
    {
        Walk walk = walker();
        walk.follow(names, false);
        return walk.givenNames();
    }

private:
    Walk walker() { return {root.get(), rootId, mountNames, walkListings}; }

    Fd root;
    FileIdentity rootId;
    QList<Name> mountNames;
    std::shared_ptr<Listings> listings;
    WalkListings walkListings;
};

} // namespace

QList<Name> LinuxFolder::list() const
{
    expectMediumWorker();
    return listFolder(fd.get());
}

EntryStatus LinuxFolder::status(const Name &name) const
{
    expectMediumWorker();
    const std::optional<struct stat> status = statusAt(fd.get(), name);
    if (!status)
        return {};
    return {kindOf(*status), idOf(*status)};
}

std::unique_ptr<OpenedDrive> openDrive(const Drive &drive, std::shared_ptr<Listings> listings)
{
    expectMediumWorker();
    return std::make_unique<LinuxDrive>(drive, std::move(listings));
}

PathNames spelledAsNamed(const Drive &drive, const PathNames &names)
{
    expectMediumWorker();
    return LinuxDrive(drive, std::make_shared<Listings>()).spelt(names);
}

quint64 kernelLookups()
{
    return kernelServed.load(std::memory_order_relaxed);
}

} // namespace host
