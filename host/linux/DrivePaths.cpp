#include "host/DrivePaths.h"

#include "host/Failure.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// As many links as the kernel follows in one path before giving up.
constexpr int MaxLinks = 40;

bool startsWithDrive(const QString &text)
{
    return text.size() >= 2 && text[1] == QLatin1Char(':') && text[0].isLetter()
        && text[0].unicode() < 0x80;
}

// The names of a path, with "." and empty names dropped and ".." taken back, never above
// the top.
QStringList normalComponents(const QStringList &names)
{
    QStringList components;
    for (const QString &name : names) {
        if (name.isEmpty() || name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (!components.isEmpty())
                components.removeLast();
            continue;
        }
        components << name;
    }
    return components;
}

QStringList driveComponents(QStringView rest)
{
    QStringList names;
    for (const QStringView name : rest.tokenize(u'\\'))
        names << name.toString().split(QLatin1Char('/'));
    return normalComponents(names);
}

QStringList nativeComponents(const QString &path)
{
    return normalComponents(path.split(QLatin1Char('/')));
}

bool hasPrefix(const QStringList &components, const QStringList &prefix)
{
    return components.size() >= prefix.size()
        && std::equal(prefix.cbegin(), prefix.cend(), components.cbegin());
}

[[noreturn]] void fail(int error)
{
    throw Failure::fromErrno(error);
}

struct Located
{
    const Drive *drive = nullptr;
    QStringList components;
};

// The drive a drive-form path lies on, and its names below the drive's root.
Located locate(const QList<Drive> &drives, const QString &drivePath)
{
    if (!startsWithDrive(drivePath))
        throw Failure(QString::fromLatin1(NoSuchFile));
    const QChar letter = drivePath[0].toLower();
    const auto drive = std::find_if(
        drives.cbegin(), drives.cend(), [letter](const Drive &d) { return d.letter == letter; });
    if (drive == drives.cend())
        throw Failure(QString::fromLatin1(NoSuchFile));
    Located located {&*drive, driveComponents(QStringView(drivePath).mid(2))};
    // A NUL would end the name early at the system's interface and name another file.
    if (std::any_of(located.components.cbegin(), located.components.cend(),
            [](const QString &name) { return name.contains(QChar(0)); }))
        throw Failure(QString::fromLatin1(NoSuchFile));
    return located;
}

// Follows a path down from a drive's root the way the kernel would with RESOLVE_BENEATH,
// but matching each name case-insensitively where the exact one is missing.
class Walk
{
public:
    explicit Walk(const QString &mountPoint)
        : rootComponents(nativeComponents(mountPoint))
        , root(folderPath(rootComponents))
    { }

    // Resolves `names` below where the walk stands, following every link, the last one
    // included. Afterwards the walk stands on what they name.
    void follow(const QStringList &names)
    {
        for (qsizetype i = names.size() - 1; i >= 0; --i)
            pending.prepend({QFile::encodeName(names[i]), false});
        while (!pending.isEmpty()) {
            const Name name = pending.takeFirst();
            if (name.bytes.isEmpty() || name.bytes == ".")
                continue;
            if (type != S_IFDIR)
                fail(ENOTDIR);
            if (name.bytes == "..") {
                if (resolved.isEmpty())
                    fail(EXDEV);
                resolved.removeLast();
                continue;
            }
            const std::optional<QByteArray> entry = find(name.bytes, name.exact);
            if (!entry)
                fail(ENOENT);
            const mode_t entryType = typeOf(folder() + *entry);
            if (entryType == S_IFLNK) {
                expandLink(folder() + *entry);
                continue;
            }
            resolved << *entry;
            type = entryType;
        }
    }

    // The path of the entry in the current folder that `name` means, a link there not
    // followed, and its type; the name itself, of type 0, when there is none.
    QByteArray entryFor(const QString &name, mode_t *entryType) const
    {
        if (type != S_IFDIR)
            fail(ENOTDIR);
        const QByteArray bytes = QFile::encodeName(name);
        const std::optional<QByteArray> entry = find(bytes, false);
        *entryType = entry ? typeOf(folder() + *entry) : 0;
        return folder() + entry.value_or(bytes);
    }

    // Where the walk stands, with no link in it.
    QString path() const
    {
        QByteArray bytes = folder();
        if (bytes.size() > 1)
            bytes.chop(1);
        return QFile::decodeName(bytes);
    }

private:
    struct Name
    {
        QByteArray bytes;
        bool exact; // a link's target names entries exactly, as the kernel reads it
    };

    static QByteArray folderPath(const QStringList &components)
    {
        QByteArray path = "/";
        for (const QString &name : components)
            path += QFile::encodeName(name) + '/';
        return path;
    }

    // The current folder's path, ending in "/".
    QByteArray folder() const
    {
        QByteArray bytes = root;
        for (const QByteArray &entry : resolved)
            bytes += entry + '/';
        return bytes;
    }

    static mode_t typeOf(const QByteArray &path)
    {
        struct stat status = {};
        if (::lstat(path.constData(), &status) != 0)
            fail(errno);
        return status.st_mode & S_IFMT;
    }

    // The exact name where it exists, else (unless `exact`) the first entry in byte order
    // that matches it case-insensitively; none when there is neither.
    std::optional<QByteArray> find(const QByteArray &name, bool exact) const
    {
        struct stat status = {};
        const QByteArray current = folder();
        if (::lstat((current + name).constData(), &status) == 0)
            return name;
        if (errno != ENOENT)
            fail(errno);
        if (exact)
            return std::nullopt;

        DIR *dir = ::opendir(current.constData());
        if (!dir) {
            // A folder that cannot be listed only hides other spellings; a missing one fails.
            if (errno == ENOENT || errno == ENOTDIR)
                fail(errno);
            return std::nullopt;
        }
        const QString wanted = QFile::decodeName(name).toLower();
        std::optional<QByteArray> best;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray candidate(entry->d_name);
            if ((!best || candidate < *best) && QFile::decodeName(candidate).toLower() == wanted)
                best = candidate;
        }
        ::closedir(dir);
        return best;
    }

    void expandLink(const QByteArray &link)
    {
        if (++links > MaxLinks)
            fail(ELOOP);
        QByteArray target(256, Qt::Uninitialized);
        for (;;) {
            const ssize_t length = ::readlink(link.constData(), target.data(), target.size());
            if (length < 0)
                fail(errno);
            if (length < target.size()) {
                target.truncate(length);
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.isEmpty())
            fail(ENOENT);
        QList<QByteArray> names = target.split('/');
        if (target.startsWith('/')) {
            // An absolute target counts from the system's root and must come back onto the
            // drive by the drive's own path.
            QStringList leading;
            qsizetype taken = 0;
            while (taken < names.size() && leading.size() < rootComponents.size()) {
                const QByteArray &name = names[taken++];
                if (!name.isEmpty() && name != ".")
                    leading << QFile::decodeName(name);
            }
            if (leading != rootComponents)
                fail(EXDEV);
            names = names.mid(taken);
            resolved.clear();
            type = S_IFDIR;
        }
        for (qsizetype i = names.size() - 1; i >= 0; --i)
            pending.prepend({names[i], true});
    }

    QStringList rootComponents;
    QByteArray root; // ends in "/"
    QList<QByteArray> resolved; // folders, and last what the walk stands on
    QList<Name> pending;
    mode_t type = S_IFDIR; // of what the walk stands on
    int links = 0;
};

} // namespace

QString DrivePaths::drivePath(const QString &text, const QString &drive) const
{
    if (text.isEmpty() || startsWithDrive(text))
        return text;

    QString native;
    if (text.startsWith(QLatin1Char('/'))) {
        native = text;
    } else if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        native = home + text.mid(1);
    } else {
        const bool rooted = text.startsWith(QLatin1Char('\\'));
        return drive + (rooted ? QString() : QStringLiteral("\\")) + text;
    }

    const QStringList components = nativeComponents(native);
    const Drive *holder = nullptr;
    qsizetype depth = -1;
    for (const Drive &candidate : known) {
        const QStringList mountPoint = nativeComponents(candidate.mountPoint);
        if (mountPoint.size() > depth && hasPrefix(components, mountPoint)) {
            holder = &candidate;
            depth = mountPoint.size();
        }
    }
    if (!holder)
        return text;
    return QString(holder->letter) + QLatin1String(":\\")
        + components.mid(depth).join(QLatin1Char('\\'));
}

QString DrivePaths::existing(const QString &drivePath) const
{
    const Located located = locate(known, drivePath);
    Walk walk(located.drive->mountPoint);
    walk.follow(located.components);
    if (located.components.isEmpty()) {
        struct stat status = {};
        if (::stat(QFile::encodeName(walk.path()).constData(), &status) != 0)
            fail(errno);
    }
    return walk.path();
}

QString DrivePaths::forWriting(const QString &drivePath) const
{
    const Located located = locate(known, drivePath);
    // The root folder is no file to write.
    if (located.components.isEmpty())
        throw Failure(QString::fromLatin1(NotRegularFile));
    Walk walk(located.drive->mountPoint);
    walk.follow(located.components.mid(0, located.components.size() - 1));
    mode_t type = 0;
    const QByteArray path = walk.entryFor(located.components.last(), &type);
    if (type == S_IFDIR)
        throw Failure(QString::fromLatin1(NotRegularFile));
    return QFile::decodeName(path);
}

} // namespace host
