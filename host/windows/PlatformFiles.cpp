#include "host/PlatformFiles.h"

#include "host/Failure.h"
#include "host/windows/FinalPath.h"
#include "host/windows/Handle.h"
#include "host/windows/SystemError.h"

#include <QRandomGenerator>

namespace host {

namespace {

constexpr int TemporaryNameAttempts = 16;
// The marks a replaced file keeps. Read-only is not among them: a read-only file refuses to
// be replaced, with the system's reason, and stays as it was.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// What one ReadFile or WriteFile call is given, well inside a DWORD.
constexpr qsizetype LargestTransfer = qsizetype(1) << 30;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

QString joined(const QString &root, const PathNames &names)
{
    return joined(root, names.join(QLatin1Char('\\')));
}

HANDLE openExisting(const QString &path, DWORD access, DWORD share, DWORD flags)
{
    return CreateFileW(
        nativeWide(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The handle's file: its volume and index, which no other file on the system shares, and its
// attributes.
struct FileIdentity
{
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    DWORD attributes = 0;

    bool operator==(const FileIdentity &other) const
    {
        return volume == other.volume && high == other.high && low == other.low;
    }
};

FileIdentity identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info))
        throwLastError();
    return {
        info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.dwFileAttributes};
}

class WindowsInputFile : public InputFile
{
public:
    explicit WindowsInputFile(HANDLE handle)
        : file(handle)
    { }

    qsizetype read(char *data, qsizetype size) override
    {
        DWORD got = 0;
        if (!ReadFile(file.get(), data, DWORD(std::min(size, LargestTransfer)), &got, nullptr))
            throwLastError();
        return got;
    }

    qint64 size() const override
    {
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(file.get(), &size))
            throwLastError();
        return size.QuadPart;
    }

    HANDLE handle() const { return file.get(); }

private:
    Handle file;
};

// Every name in `folder` that matches `name` case-insensitively, as the folder spells them:
// one on Windows' own file systems, possibly several on a case-sensitive one.
QStringList spellingsOf(const QString &folder, const QString &name)
{
    QStringList found;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileExW(nativeWide(joined(folder, QStringLiteral("*"))).c_str(),
        FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        const QString entry = QString::fromWCharArray(data.cFileName);
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found << entry;
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

EntryKind kindAt(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(nativeWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return EntryKind::Missing;
        throw systemFailure(error);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    return EntryKind::RegularFile;
}

// A hidden name beside `name`, as a dot starts a hidden name elsewhere.
QString temporaryNameFor(const QString &name)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(8, Qt::Uninitialized);
    for (QChar &c : suffix)
        c = QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    return QLatin1Char('.') + name + QLatin1Char('.') + suffix;
}

class WindowsStagedFile : public StagedFile
{
public:
    WindowsStagedFile(QString folder, QString name, QString temporary, HANDLE handle)
        : folder(std::move(folder))
        , name(std::move(name))
        , temporary(std::move(temporary))
        , file(handle)
    { }

    ~WindowsStagedFile() override
    {
        file.close();
        if (!temporary.isEmpty())
            DeleteFileW(nativeWide(joined(folder, temporary)).c_str());
    }

    void write(QByteArrayView bytes) override
    {
        const char *data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(
                    file.get(), data, DWORD(std::min(left, LargestTransfer)), &written, nullptr))
                throwLastError();
            // A file that takes no byte at all has no room left for it.
            if (written == 0)
                throw systemFailure(ERROR_DISK_FULL);
            data += written;
            left -= written;
        }
    }

    void finish() override
    {
        if (!FlushFileBuffers(file.get()))
            throwLastError();
        file.close();
    }

    void replace() override
    {
        const QString target = joined(folder, name);
        // The replaced file's marks (hidden, system, ...); a new file is a plain one.
        const DWORD old = GetFileAttributesW(nativeWide(target).c_str());
        const bool replacesFile = old != INVALID_FILE_ATTRIBUTES
            && !(old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        // Windows refuses to rename over a read-only file; so does this, on every file system.
        if (replacesFile && (old & FILE_ATTRIBUTE_READONLY))
            throw systemFailure(ERROR_ACCESS_DENIED);
        const DWORD marks
            = replacesFile && (old & KeptAttributes) ? old & KeptAttributes : FILE_ATTRIBUTE_NORMAL;
        const std::wstring staged = nativeWide(joined(folder, temporary));
        if (!SetFileAttributesW(staged.c_str(), marks))
            throwLastError();
        // Write-through: the rename is on the medium before it may be pulled.
        if (!MoveFileExW(staged.c_str(), nativeWide(target).c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throwLastError();
        temporary.clear();
        for (const QString &spelling : spellingsOf(folder, name)) {
            if (spelling != name)
                DeleteFileW(nativeWide(joined(folder, spelling)).c_str());
        }
    }

private:
    QString folder;
    QString name;
    QString temporary;
    Handle file;
};

class WindowsFolderEntry : public FolderEntry
{
public:
    WindowsFolderEntry(QString rootName, HANDLE folderHandle, QString folder, QString name)
        : rootName(std::move(rootName))
        , folderHandle(folderHandle)
        , folder(std::move(folder))
        , name(std::move(name))
    {
        QStringList spellings = spellingsOf(this->folder, this->name);
        spellings.sort();
        if (!spellings.isEmpty() && !spellings.contains(this->name))
            this->name = spellings.constFirst();
    }

    EntryKind kind() const override { return kindAt(joined(folder, name)); }

    bool holds(const InputFile &file) const override
    {
        const Handle there(openExisting(joined(folder, name), FILE_READ_ATTRIBUTES, ShareAll,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
        if (!there.isValid())
            return false;
        const auto &input = static_cast<const WindowsInputFile &>(file);
        return identityOf(there.get()) == identityOf(input.handle());
    }

    std::unique_ptr<StagedFile> stage() override
    {
        for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
            const QString candidate = temporaryNameFor(name);
            // CREATE_NEW never opens an existing entry, nor follows a link planted there.
            const HANDLE handle = CreateFileW(nativeWide(joined(folder, candidate)).c_str(),
                GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                auto staged = std::make_unique<WindowsStagedFile>(folder, name, candidate, handle);
                // Where it was made, by its handle: still on the drive.
                namesBeneath(rootName, handle);
                return staged;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                throwLastError();
        }
        throw systemFailure(ERROR_FILE_EXISTS);
    }

    void removeEverySpelling() override
    {
        const QStringList spellings = spellingsOf(folder, name);
        if (spellings.isEmpty())
            throw Failure(QString::fromLatin1(NoSuchFile));
        for (const QString &spelling : spellings) {
            const EntryKind found = kindAt(joined(folder, spelling));
            if (found == EntryKind::Directory || found == EntryKind::Other)
                throw Failure(QString::fromLatin1(NotRegularFile));
        }
        for (const QString &spelling : spellings) {
            const std::wstring path = nativeWide(joined(folder, spelling));
            const DWORD attributes = GetFileAttributesW(path.c_str());
            // A link to a folder is removed as a folder entry, the link itself.
            const bool folderLink
                = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            if (!(folderLink ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())))
                throwLastError();
        }
    }

private:
    QString rootName;
    // Held without delete sharing, so the folder cannot be renamed or removed meanwhile.
    Handle folderHandle;
    QString folder;
    QString name;
};

class WindowsOpenedDrive : public OpenedDrive
{
public:
    WindowsOpenedDrive(const Drive &drive, HANDLE root)
        : root(root)
        , mountPoint(drive.mountPoint)
        , rootName(finalName(root))
    { }

    PathNames resolve(const PathNames &names) override
    {
        const Handle opened(openExisting(
            joined(mountPoint, names), FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS));
        if (!opened.isValid())
            throwLastError();
        return namesBeneath(rootName, opened.get());
    }

    std::unique_ptr<InputFile> openFile(const PathNames &names) override
    {
        const QString path = joined(mountPoint, names);
        const HANDLE handle = openExisting(path, GENERIC_READ, ShareAll, FILE_FLAG_SEQUENTIAL_SCAN);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A folder cannot be opened as a file: it is no file, rather than forbidden.
            if (error == ERROR_ACCESS_DENIED && kindAt(path) == EntryKind::Directory)
                throw Failure(QString::fromLatin1(NotRegularFile));
            throw systemFailure(error);
        }
        auto file = std::make_unique<WindowsInputFile>(handle);
        namesBeneath(rootName, handle);
        // A device, pipe or console would make reading wait.
        if (GetFileType(handle) != FILE_TYPE_DISK
            || (identityOf(handle).attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw Failure(QString::fromLatin1(NotRegularFile));
        return file;
    }

    std::unique_ptr<FolderEntry> entry(const PathNames &names) override
    {
        if (names.isEmpty())
            throw Failure(QString::fromLatin1(NotRegularFile));
        // No delete sharing: the folder cannot be renamed or removed while the entry is held.
        Handle folder(openExisting(joined(mountPoint, names.first(names.size() - 1)),
            FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS));
        if (!folder.isValid())
            throwLastError();
        const PathNames resolved = namesBeneath(rootName, folder.get());
        if (!(identityOf(folder.get()).attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw systemFailure(ERROR_DIRECTORY);
        return std::make_unique<WindowsFolderEntry>(
            rootName, folder.release(), joined(mountPoint, resolved), names.last());
    }

private:
    Handle root;
    QString mountPoint;
    QString rootName;
};

} // namespace

std::unique_ptr<OpenedDrive> openDrive(const Drive &drive)
{
    Handle root(
        openExisting(drive.mountPoint, FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    if (!root.isValid())
        throwLastError();
    // Another medium in the drive has another volume serial number.
    if (drive.device != 0 && identityOf(root.get()).volume != drive.device)
        throw Failure(QString::fromLatin1(MediumGone));
    return std::make_unique<WindowsOpenedDrive>(drive, root.release());
}

quint64 deviceOf(const QString &path)
{
    const Handle opened(
        openExisting(path, FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    if (!opened.isValid())
        return 0;
    BY_HANDLE_FILE_INFORMATION info = {};
    return GetFileInformationByHandle(opened.get(), &info) ? info.dwVolumeSerialNumber : 0;
}

} // namespace host
