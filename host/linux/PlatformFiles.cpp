#include "host/linux/PlatformFiles.h"

#include "host/DrivePaths.h"
#include "host/Failure.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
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

namespace {

// As many links as the kernel follows in one path before giving up. A name swapped for a link
// while the walk stands before it counts as one more, so a race ends in ELOOP, never loops.
constexpr int MaxLinks = 40;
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

[[noreturn]] void fail(int error)
{
    throw failureFor(error);
}

[[noreturn]] void failWith(const char *description)
{
    throw Failure(QString::fromLatin1(description));
}

// A descriptor, closed when destroyed.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd(fd)
    { }
    Fd(Fd &&other) noexcept
        : fd(std::exchange(other.fd, -1))
    { }
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.fd, -1));
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    int release() { return std::exchange(fd, -1); }
    void reset(int replacement = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = replacement;
    }

private:
    int fd = -1;
};

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

size_t qHash(const FileId &id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

FileId idOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

struct stat statusOf(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        fail(errno);
    return status;
}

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

QString decoded(const QByteArray &name)
{
    return QFile::decodeName(name);
}

// The key under which a name matches case-insensitively.
QString folded(const QByteArray &name)
{
    return decoded(name).toLower();
}

// A folder's entries by folded name, each with its spellings in byte order.
using Spellings = QHash<QString, QList<QByteArray>>;

// A folder that cannot be listed only hides other spellings: the exact names still work.
Spellings listFolder(int folder)
{
    Spellings spellings;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return spellings;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return spellings;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            spellings[folded(name)].append(name);
    }
    ::closedir(dir);
    for (QList<QByteArray> &names : spellings)
        std::sort(names.begin(), names.end());
    return spellings;
}

// The listings of the folders one operation looked into, each taken at most once, and again
// after the services themselves renamed or removed an entry there.
class Listings
{
public:
    QList<QByteArray> spellingsOf(int folder, const FileId &id, const QByteArray &name)
    {
        auto listing = byFolder.find(id);
        if (listing == byFolder.end())
            listing = byFolder.insert(id, listFolder(folder));
        return listing->value(folded(name));
    }

    // Whether the folder was listed in this operation and holds no spelling of the name: then
    // the name is missing without asking the medium again. On a FAT medium each lookup of a
    // missing name reads the whole folder.
    bool knownMissing(const FileId &id, const QByteArray &name) const
    {
        const auto listing = byFolder.constFind(id);
        return listing != byFolder.cend() && !listing->contains(folded(name));
    }

    void forget(const FileId &id) { byFolder.remove(id); }

private:
    QHash<FileId, Spellings> byFolder;
};

// A name of a folder as the folder holds it, and what is there.
struct Found
{
    QByteArray name;
    std::optional<struct stat> status; // none when missing
};

// What `name` means in `folder`: the exact entry where it exists, else (unless `exact`) the
// first in byte order of those matching it case-insensitively; the name itself when neither
// exists.
Found lookUp(
    int folder, const FileId &folderId, const QByteArray &name, bool exact, Listings &listings)
{
    if (!exact && listings.knownMissing(folderId, name))
        return {name, std::nullopt};
    struct stat status = {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return {name, status};
    if (errno != ENOENT)
        fail(errno);
    if (!exact) {
        for (const QByteArray &spelling : listings.spellingsOf(folder, folderId, name)) {
            if (::fstatat(folder, spelling.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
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
    for (const QString &name : names)
        path += (path.isEmpty() ? QByteArray() : QByteArray("/")) + QFile::encodeName(name);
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
        for (;;) {
            const ssize_t got = ::read(fd.get(), data, size_t(size));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                fail(errno);
        }
    }

    qint64 size() const override { return statusOf(fd.get()).st_size; }

    FileId id() const { return idOf(statusOf(fd.get())); }

private:
    Fd fd;
};

// Whether a failed chown() only says that the owner cannot be kept: the process lacks the
// privilege (EPERM), or the medium keeps no owners it lets be set (FUSE and similar file
// systems answer EOPNOTSUPP, ENOSYS or EINVAL).
bool ownerRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// A name beside `name` that no folder listing shows by default.
QByteArray temporaryNameFor(const QByteArray &name)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, Qt::Uninitialized);
    for (char &c : suffix)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return "." + name + "." + suffix;
}

Fd duplicate(int fd)
{
    Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        fail(errno);
    return copy;
}

// A folder held open, and the names in it that one entry is spelt as.
struct Place
{
    Fd folder;
    FileId folderId;
    QByteArray name; // the spelling written to or deleted first
    QList<QByteArray> otherSpellings;
    std::shared_ptr<Listings> listings;

    std::optional<struct stat> status() const
    {
        struct stat status = {};
        if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            return status;
        if (errno != ENOENT)
            fail(errno);
        return std::nullopt;
    }

    // Removes a spelling that is a regular file or a link, unless it is the file `kept`: on a
    // case-insensitive medium another spelling may be the very file just put in place.
    // False for anything else.
    bool removeSpelling(const QByteArray &spelling, std::optional<FileId> kept = {}) const
    {
        struct stat status = {};
        if (::fstatat(folder.get(), spelling.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if ((!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) || idOf(status) == kept)
            return false;
        listings->forget(folderId);
        if (::unlinkat(folder.get(), spelling.constData(), 0) != 0 && errno != ENOENT)
            fail(errno);
        return true;
    }

    // Makes a rename in the folder durable before the medium may be pulled; not every file
    // system can sync a folder, and the entry is in place either way.
    void syncFolder() const
    {
        const Fd fd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.isOpen())
            ::fsync(fd.get());
    }
};

class LinuxStagedFile : public StagedFile
{
public:
    explicit LinuxStagedFile(Place where)
        : place(std::move(where))
    {
        for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
            const QByteArray candidate = temporaryNameFor(place.name);
            // O_EXCL never opens an existing entry, nor follows a link planted at the name.
            fd.reset(::openat(place.folder.get(), candidate.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, NewFileMode));
            if (fd.isOpen()) {
                temporary = candidate;
                return;
            }
            if (errno != EEXIST)
                fail(errno);
        }
        fail(EEXIST);
    }

    ~LinuxStagedFile() override { discard(); }

    void write(QByteArrayView bytes) override
    {
        const char *data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd.get(), data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A regular file that takes no byte at all has no room left for it.
                const int error = written < 0 ? errno : ENOSPC;
                discard();
                fail(error);
            }
            data += written;
            left -= written;
        }
    }

    void finish() override
    {
        if (!fd.isOpen())
            return;
        keepOwnerAndMode();
        staged = idOf(statusOf(fd.get()));
        int error = 0;
        if (::fsync(fd.get()) != 0)
            error = errno;
        // Delayed write errors surface at close; the descriptor is gone either way.
        if (::close(fd.release()) != 0 && errno != EINTR && error == 0)
            error = errno;
        if (error != 0) {
            discard();
            fail(error);
        }
    }

    void replace() override
    {
        finish();
        if (temporary.isEmpty())
            fail(ENOENT);
        place.listings->forget(place.folderId);
        if (::renameat(place.folder.get(), temporary.constData(), place.folder.get(),
                place.name.constData())
            != 0) {
            const int error = errno;
            discard();
            fail(error);
        }
        temporary.clear();
        // The new file is in place and the save has succeeded: another spelling that stays
        // only leaves a second name, which the next save tries again.
        for (const QByteArray &spelling : place.otherSpellings)
            skipOnFailure([&] { place.removeSpelling(spelling, staged); });
        place.syncFolder();
    }

private:
    // The replaced file's owner and group where the process may set them (changing the owner
    // takes privilege, the group membership), then its permissions; else those open() gave
    // the temporary file under the umask. Media without Unix permissions refuse the change;
    // their files share one mode and owner.
    void keepOwnerAndMode()
    {
        const std::optional<struct stat> old = place.status();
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

    void discard() noexcept
    {
        fd.reset();
        if (!temporary.isEmpty()) {
            ::unlinkat(place.folder.get(), temporary.constData(), 0);
            temporary.clear();
        }
    }

    Place place;
    QByteArray temporary; // its name in the folder, while it exists
    Fd fd;
    std::optional<FileId> staged; // the new file, once finished
};

class LinuxFolderEntry : public FolderEntry
{
public:
    explicit LinuxFolderEntry(Place where)
        : place(std::move(where))
    { }

    EntryKind kind() const override
    {
        const std::optional<struct stat> status = place.status();
        return status ? kindOf(*status) : EntryKind::Missing;
    }

    bool holds(const InputFile &file) const override
    {
        const std::optional<struct stat> status = place.status();
        return status && idOf(*status) == static_cast<const LinuxInputFile &>(file).id();
    }

    std::unique_ptr<StagedFile> stage() override
    {
        Place copy {duplicate(place.folder.get()), place.folderId, place.name, place.otherSpellings,
            place.listings};
        return std::make_unique<LinuxStagedFile>(std::move(copy));
    }

    void removeEverySpelling() override
    {
        switch (kind()) {
        case EntryKind::Missing:
            failWith(NoSuchFile);
        case EntryKind::Directory:
        case EntryKind::Other:
            failWith(NotRegularFile);
        case EntryKind::RegularFile:
        case EntryKind::Link:
            break;
        }
        place.removeSpelling(place.name);
        for (const QByteArray &spelling : place.otherSpellings)
            place.removeSpelling(spelling);
    }

private:
    Place place;
};

// One step of a walk: a name to look up where the walk stands.
struct Step
{
    QByteArray name;
    // Which of the names the walk was given it is; none for a name of a link's target, which
    // names entries exactly, as the kernel reads it.
    std::optional<qsizetype> given;
};

QList<Step> stepsFor(const PathNames &names)
{
    QList<Step> steps;
    for (qsizetype i = 0; i < names.size(); ++i)
        steps.append({QFile::encodeName(names[i]), i});
    return steps;
}

// A walk down from a drive's root, the way the kernel resolves a path with RESOLVE_BENEATH,
// but matching each name case-insensitively where the exact one is missing. It holds every
// folder it stands in open, so no step looks up a path again, and ".." goes back to the
// folder it came from, never above the root.
class Walk
{
public:
    Walk(int root, FileId rootId, const QList<QByteArray> &mountNames, Listings &listings)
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
        std::optional<Found> last;
        while (!pending.isEmpty()) {
            const Step step = pending.takeFirst();
            const bool isLast = pending.isEmpty();
            last.reset();
            if (step.name.isEmpty() || step.name == ".")
                continue;
            if (step.name == "..") {
                leave();
                continue;
            }
            Found found = lookUp(folder(), folderId(), step.name, !step.given, listings);
            if (step.given)
                named[*step.given] = decoded(found.name);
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
        return last;
    }

    // Enters the folders that `names` lead to: an empty name after them makes each of them
    // one to go through.
    void enterFolders(const PathNames &names) { follow(names + PathNames {QString()}, true); }

    int folder() const { return levels.empty() ? root : levels.back().fd.get(); }
    FileId folderId() const { return levels.empty() ? rootId : levels.back().id; }

    // The folders the walk stands in below the root, as the drive spells them.
    PathNames names() const
    {
        PathNames spelt;
        for (const Level &level : levels)
            spelt << decoded(level.name);
        return spelt;
    }

    // The names the walk was given, each as the drive spells it where the walk looked it up:
    // a link among them stays itself rather than becoming its target's names.
    const PathNames &givenNames() const { return named; }

    // The folder the walk stands in, held on its own.
    Fd takeFolder()
    {
        if (levels.empty())
            return duplicate(root);
        return std::move(levels.back().fd);
    }

private:
    struct Level
    {
        Fd fd;
        FileId id;
        QByteArray name;
    };

    // Opens the folder found where the walk stands; false when the entry is no longer that
    // folder (a second process swapped it meanwhile).
    bool enter(const Found &found)
    {
        Fd fd(::openat(
            folder(), found.name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isOpen()) {
            if (errno == ENOTDIR || errno == ELOOP || errno == ENOENT)
                return false;
            fail(errno);
        }
        const struct stat status = statusOf(fd.get());
        if (!S_ISDIR(status.st_mode) || idOf(status) != idOf(*found.status))
            return false;
        levels.push_back({std::move(fd), idOf(status), found.name});
        return true;
    }

    // ".." in a link's target; the path's own ".." were taken back before the walk.
    void leave()
    {
        if (levels.empty())
            failWith(LeadsOutside);
        levels.pop_back();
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

    // Puts the target of the link `name` (where the walk stands) before the pending steps.
    void expandLink(const QByteArray &name, QList<Step> &pending, const Step &step)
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
        QList<QByteArray> targetNames = target.split('/');
        if (target.startsWith('/')) {
            targetNames = namesBelowMountPoint(targetNames);
            levels.clear();
        }
        for (qsizetype i = targetNames.size() - 1; i >= 0; --i)
            pending.prepend({targetNames[i], std::nullopt});
    }

    // An absolute target counts from the system's root and must come back onto the drive by
    // the drive's own mount point; what follows it is below the root.
    QList<QByteArray> namesBelowMountPoint(const QList<QByteArray> &targetNames) const
    {
        QList<QByteArray> leading;
        qsizetype taken = 0;
        while (taken < targetNames.size() && leading.size() < mountNames.size()) {
            const QByteArray &name = targetNames[taken++];
            if (!name.isEmpty() && name != ".")
                leading << name;
        }
        if (leading != mountNames)
            failWith(LeadsOutside);
        return targetNames.mid(taken);
    }

    int root;
    FileId rootId;
    const QList<QByteArray> &mountNames;
    Listings &listings;
    std::vector<Level> levels; // the folders below the root the walk stands in
    PathNames named;
    int links = 0;
};

// The name of what `found` found, as the folder's listing spells it. On a case-insensitive
// medium (FAT and exFAT, as most sticks are) the exact lookup of "autorun.inf" finds an
// "AUTORUN.INF", which the listing shows under its own name only: that name is the entry, not
// another spelling of it. The listed spelling of the same file where the medium tells files
// apart, else (FUSE media number files by the name looked up) the first listed.
QByteArray listedSpelling(int folder, const Found &found, const QList<QByteArray> &spellings)
{
    if (!found.status || spellings.isEmpty() || spellings.contains(found.name))
        return found.name;
    for (const QByteArray &spelling : spellings) {
        struct stat status = {};
        if (::fstatat(folder, spelling.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && idOf(status) == idOf(*found.status))
            return spelling;
    }
    return spellings.first();
}

// The names of a mount point, as an absolute link's target must begin.
QList<QByteArray> mountNamesOf(const QString &mountPoint)
{
    QList<QByteArray> names;
    for (const QString &name : pathNames(mountPoint, NativeSeparators))
        names << QFile::encodeName(name);
    return names;
}

class LinuxDrive : public OpenedDrive
{
public:
    explicit LinuxDrive(const Drive &drive)
        : root(::open(
            QFile::encodeName(drive.mountPoint).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        , mountNames(mountNamesOf(drive.mountPoint))
        , listings(std::make_shared<Listings>())
    {
        if (!root.isOpen())
            fail(errno);
        const struct stat status = statusOf(root.get());
        if (drive.device != 0 && quint64(status.st_dev) != drive.device)
            failWith(MediumGone);
        rootId = idOf(status);
    }

    PathNames resolve(const PathNames &names) override
    {
        Walk walk = walker();
        const std::optional<Found> found = walk.follow(names, true);
        if (found && !found->status)
            failWith(NoSuchFile);
        PathNames resolved = walk.names();
        if (found)
            resolved << decoded(found->name);
        return resolved;
    }

    std::unique_ptr<InputFile> openFile(const PathNames &names) override
    {
        if (Fd fd = openRegular([&](int flags) { return kernelOpen(names, flags); }); fd.isOpen()) {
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

    std::unique_ptr<FolderEntry> entry(const PathNames &names) override
    {
        if (names.isEmpty())
            failWith(NotRegularFile);
        const PathNames folderNames = names.first(names.size() - 1);
        Place place;
        if (Fd fd = kernelOpen(folderNames, O_PATH | O_DIRECTORY); fd.isOpen()) {
            place.folderId = idOf(statusOf(fd.get()));
            place.folder = std::move(fd);
        } else {
            Walk walk = walker();
            walk.enterFolders(folderNames);
            place.folderId = walk.folderId();
            place.folder = walk.takeFolder();
        }
        place.listings = listings;
        const QByteArray wanted = QFile::encodeName(names.last());
        const Found found = lookUp(place.folder.get(), place.folderId, wanted, false, *listings);
        const QList<QByteArray> spellings
            = listings->spellingsOf(place.folder.get(), place.folderId, wanted);
        place.name = listedSpelling(place.folder.get(), found, spellings);
        for (const QByteArray &spelling : spellings) {
            if (spelling != place.name)
                place.otherSpellings << spelling;
        }
        return std::make_unique<LinuxFolderEntry>(std::move(place));
    }

    PathNames spelt(const PathNames &names)
    {
        Walk walk = walker();
        walk.follow(names, false);
        return walk.givenNames();
    }

private:
    Walk walker() { return {root.get(), rootId, mountNames, *listings}; }

    // The kernel's resolution, unless the root's listing already tells that the first name is
    // missing in every spelling (and the walk then needs no system call either).
    Fd kernelOpen(const PathNames &names, int flags)
    {
        if (!names.isEmpty() && listings->knownMissing(rootId, QFile::encodeName(names.first())))
            return {};
        return openBeneath(root.get(), names, flags);
    }

    Fd root;
    FileId rootId;
    QList<QByteArray> mountNames;
    std::shared_ptr<Listings> listings;
};

} // namespace

std::unique_ptr<OpenedDrive> openDrive(const Drive &drive)
{
    return std::make_unique<LinuxDrive>(drive);
}

PathNames spelledAsNamed(const Drive &drive, const PathNames &names)
{
    return LinuxDrive(drive).spelt(names);
}

quint64 kernelLookups()
{
    return kernelServed.load(std::memory_order_relaxed);
}

} // namespace host
