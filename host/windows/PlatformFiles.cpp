#include "host/PlatformFiles.h"

#include "host/Failure.h"
#include "host/windows/FinalPath.h"
#include "host/windows/Handle.h"
#include "host/windows/SystemError.h"

#include <QRandomGenerator>
#include <cstring>
#include <vector>
#include <winternl.h>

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

// What the program calls in ntdll, which it is not linked with: the Win32 API has no rename
// relative to a folder's handle that Wine carries out.
struct Ntdll
{
    using SetInformationFile
        = NTSTATUS(NTAPI *)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    using StatusToError = ULONG(NTAPI *)(NTSTATUS);

    SetInformationFile setInformationFile;
    StatusToError statusToError;
};

template<typename Function> Function ntdllFunction(const char *name)
{
    // Through the generic function type, which any function pointer converts to and from.
    using Generic = void (*)();
    return reinterpret_cast<Function>(
        reinterpret_cast<Generic>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

const Ntdll &ntdll()
{
    static const Ntdll functions {
        ntdllFunction<Ntdll::SetInformationFile>("NtSetInformationFile"),
        ntdllFunction<Ntdll::StatusToError>("RtlNtStatusToDosError"),
    };
    return functions;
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

// A folder held open so that it cannot be renamed or removed while held: without delete
// sharing, and with listing access, as Windows applies sharing only to a handle that may read,
// write or delete. Shared by an entry and what it stages, which may outlive it.
using HeldFolder = std::shared_ptr<const Handle>;
constexpr DWORD HeldFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
constexpr DWORD NoDeleteSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// An entry of a folder's listing, a link not followed.
struct Listed
{
    QString name;
    DWORD attributes = 0;
};

EntryKind kindOf(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    return EntryKind::RegularFile;
}

// Every entry of the held folder that matches `name` case-insensitively, read from its handle:
// one on Windows' own file systems, possibly several on a case-sensitive one.
QList<Listed> spellingsOf(const Handle &folder, const QString &name)
{
    QList<Listed> found;
    alignas(LONGLONG) char buffer[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder.get(), step, buffer, sizeof buffer)) {
        step = FileIdBothDirectoryInfo;
        for (const char *at = buffer;;) {
            const auto *info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
            const QString entry = QString::fromWCharArray(
                info->FileName, int(info->FileNameLength / sizeof(WCHAR)));
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                found.append({entry, info->FileAttributes});
            if (info->NextEntryOffset == 0)
                break;
            at += info->NextEntryOffset;
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES)
        throwLastError();
    return found;
}

// The held folder's path as it is now, which its final name gives.
QString pathOf(const Handle &folder)
{
    return finalName(folder.get());
}

// Where opening an entry of a held folder led.
enum class Opened {
    Missing,
    // The entry itself.
    Here,
    // Somewhere else: a link that the system followed although told not to (Wine opens a
    // Unix symbolic link as what it leads to), or a folder above the held one renamed meanwhile.
    Elsewhere,
};

// Opens the entry `name` of the held folder into `opened`, a link there not followed. The
// Win32 API opens an entry only by its path: the path is taken from the held folder's handle,
// and the handle opened must name that very entry (GetFinalPathNameByHandleW) before anything
// is done with it, since under Wine a Unix symbolic link opens as what it leads to.
Opened openIn(const Handle &folder, const QString &name, DWORD access, Handle &opened)
{
    const QString path = joined(pathOf(folder), name);
    opened.reset(openExisting(
        path, access, ShareAll, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!opened.isValid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Opened::Missing;
        throw systemFailure(error);
    }
    if (finalName(opened.get()).compare(path, Qt::CaseInsensitive) != 0) {
        opened.close();
        return Opened::Elsewhere;
    }
    return Opened::Here;
}

// Deletes the file (or link) the handle holds, once the handle is closed.
void deleteOnClose(const Handle &file)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(
            file.get(), FileDispositionInfo, &disposition, sizeof disposition))
        throwLastError();
}

// Removes the entry `name` of the held folder, a link itself and not what it leads to.
void removeIn(const Handle &folder, const QString &name)
{
    Handle entry;
    switch (openIn(folder, name, DELETE | FILE_READ_ATTRIBUTES, entry)) {
    case Opened::Missing:
        throw Failure::noSuchFile();
    case Opened::Elsewhere:
        // What it leads to is never deleted in its place.
        throw Failure(QString::fromLatin1(LeadsOutside));
    case Opened::Here:
        deleteOnClose(entry);
    }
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

// Written, marked and renamed by its own handle, kept open until it replaced its entry (or,
// destroyed before, was deleted by it): each step acts on the file made in the held folder.
class WindowsStagedFile : public StagedFile
{
public:
    WindowsStagedFile(HeldFolder folder, QString name, HANDLE handle)
        : folder(std::move(folder))
        , name(std::move(name))
        , file(handle)
    { }

    ~WindowsStagedFile() override
    {
        if (!replaced)
            skipOnFailure([this] { deleteOnClose(file); });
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

    // The handle stays open for replace(), which renames the file by it.
    void finish() override
    {
        if (!FlushFileBuffers(file.get()))
            throwLastError();
    }

    void replace() override
    {
        // The replaced file's marks (hidden, system, ...); a new file, or one replacing a link,
        // is a plain one.
        DWORD marks = FILE_ATTRIBUTE_NORMAL;
        if (Handle old; openIn(*folder, name, FILE_READ_ATTRIBUTES, old) == Opened::Here) {
            const DWORD attributes = identityOf(old.get()).attributes;
            if (kindOf(attributes) == EntryKind::RegularFile) {
                // Windows refuses to rename over a read-only file; so does this, on every file
                // system.
                if (attributes & FILE_ATTRIBUTE_READONLY)
                    throw systemFailure(ERROR_ACCESS_DENIED);
                if (attributes & KeptAttributes)
                    marks = attributes & KeptAttributes;
            }
        }
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = marks;
        if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic))
            throwLastError();
        renameInFolder();
        replaced = true;
        // As a write-through move would: the file's metadata, its new name with it, to the
        // medium before it may be pulled. The file is in place already whatever this says.
        FlushFileBuffers(file.get());
        file.close();
        for (const Listed &spelling : spellingsOf(*folder, name)) {
            if (spelling.name != name && kindOf(spelling.attributes) != EntryKind::Directory)
                skipOnFailure([&] { removeIn(*folder, spelling.name); });
        }
    }

private:
    // Renames the file by its handle to `name` in the held folder, named by the folder's
    // handle: no path is looked up. Through ntdll, as Wine's SetFileInformationByHandle makes
    // the name a full path and then refuses it with the folder's handle.
    void renameInFolder()
    {
        const std::wstring wide = name.toStdWString();
        const ULONG nameBytes = ULONG(wide.size() * sizeof(WCHAR));
        std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + nameBytes);
        auto *rename = reinterpret_cast<FILE_RENAME_INFORMATION *>(buffer.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = folder->get();
        rename->FileNameLength = nameBytes;
        std::memcpy(rename->FileName, wide.data(), nameBytes);
        IO_STATUS_BLOCK status = {};
        const NTSTATUS result = ntdll().setInformationFile(
            file.get(), &status, rename, ULONG(buffer.size()), FileRenameInformation);
        if (result != 0)
            throw systemFailure(ntdll().statusToError(result));
    }

    HeldFolder folder;
    QString name;
    Handle file;
    bool replaced = false;
};

class WindowsFolderEntry : public FolderEntry
{
public:
    WindowsFolderEntry(HeldFolder folder, QString name)
        : folder(std::move(folder))
        , name(std::move(name))
    {
        QStringList spellings;
        for (const Listed &spelling : spellingsOf(*this->folder, this->name))
            spellings << spelling.name;
        spellings.sort();
        if (!spellings.isEmpty() && !spellings.contains(this->name))
            this->name = spellings.constFirst();
    }

    EntryKind kind() const override
    {
        Handle there;
        switch (openIn(*folder, name, FILE_READ_ATTRIBUTES, there)) {
        case Opened::Missing:
            return EntryKind::Missing;
        case Opened::Elsewhere:
            return EntryKind::Link;
        case Opened::Here:
            break;
        }
        return kindOf(identityOf(there.get()).attributes);
    }

    bool holds(const InputFile &file) const override
    {
        // A link there is not followed: it holds no file.
        Handle there;
        if (openIn(*folder, name, FILE_READ_ATTRIBUTES, there) != Opened::Here)
            return false;
        const auto &input = static_cast<const WindowsInputFile &>(file);
        return identityOf(there.get()) == identityOf(input.handle());
    }

    std::unique_ptr<StagedFile> stage() override
    {
        for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
            const QString candidate = temporaryNameFor(name);
            const QString path = joined(pathOf(*folder), candidate);
            // CREATE_NEW never opens an existing entry, nor follows a link planted there.
            const HANDLE handle = CreateFileW(nativeWide(path).c_str(),
                GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                auto staged = std::make_unique<WindowsStagedFile>(folder, name, handle);
                // Made in the held folder, by its handle.
                if (finalName(handle).compare(path, Qt::CaseInsensitive) != 0)
                    throw Failure(QString::fromLatin1(LeadsOutside));
                return staged;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                throwLastError();
        }
        throw systemFailure(ERROR_FILE_EXISTS);
    }

    void removeEverySpelling() override
    {
        const QList<Listed> spellings = spellingsOf(*folder, name);
        if (spellings.isEmpty())
            throw Failure::noSuchFile();
        for (const Listed &spelling : spellings) {
            const EntryKind found = kindOf(spelling.attributes);
            if (found == EntryKind::Directory || found == EntryKind::Other)
                throw Failure(QString::fromLatin1(NotRegularFile));
        }
        for (const Listed &spelling : spellings)
            removeIn(*folder, spelling.name);
    }

private:
    HeldFolder folder;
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
            const DWORD attributes = GetFileAttributesW(nativeWide(path).c_str());
            if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
                && (attributes & FILE_ATTRIBUTE_DIRECTORY))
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
        auto folder = std::make_shared<const Handle>(
            openExisting(joined(mountPoint, names.first(names.size() - 1)), HeldFolderAccess,
                NoDeleteSharing, FILE_FLAG_BACKUP_SEMANTICS));
        if (!folder->isValid())
            throwLastError();
        namesBeneath(rootName, folder->get());
        if (!(identityOf(folder->get()).attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw systemFailure(ERROR_DIRECTORY);
        return std::make_unique<WindowsFolderEntry>(std::move(folder), names.last());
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
