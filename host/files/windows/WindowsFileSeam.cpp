#include "host/Failure.h"
#include "host/drives/DrivePaths.h"
#include "host/files/FileSeam.h"
#include "host/files/MediumThread.h"
#include "host/files/windows/FinalPath.h"
#include "host/windows/Handle.h"
#include "host/windows/SystemError.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <winternl.h>

namespace host {

namespace {

// The marks a replaced file keeps. Read-only is not among them: a read-only file refuses to
// be replaced, with the system's reason, and stays as it was.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// What one ReadFile or WriteFile call is given, well inside a DWORD.
constexpr qsizetype LargestTransfer = qsizetype(1) << 30;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name's UTF-16 units, a lone surrogate among them too (Names.h).
QString unitsOf(const Name &name)
{
    QString units;
    const auto *bytes = reinterpret_cast<const uchar *>(name.constData());
    for (qsizetype i = 0; i < name.size();) {
        const uchar lead = bytes[i];
        const int length = lead < 0x80 ? 1
            : lead >= 0xf0             ? 4
            : lead >= 0xe0             ? 3
            : lead >= 0xc0             ? 2
                                       : 0;
        if (length == 0 || i + length > name.size()) {
            units += QChar(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (bytes[i + k] & 0x3f);
        i += length;
        if (QChar::requiresSurrogates(point)) {
            units += QChar(QChar::highSurrogate(point));
            units += QChar(QChar::lowSurrogate(point));
        } else {
            units += QChar(char16_t(point));
        }
    }
    return units;
}

QString joined(const QString &folder, const QString &units)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + units : folder + QLatin1Char('\\') + units;
}

QString joined(const QString &folder, const Name &name)
{
    return joined(folder, unitsOf(name));
}

QString joined(const QString &root, const PathNames &names)
{
    QStringList units;
    for (const Name &name : names)
        units << unitsOf(name);
    return joined(root, units.join(QLatin1Char('\\')));
}

// Whether `name` is one that Windows gives to a device in every folder ("CON", "nul.txt",
// "Com1 .log", "LPT1:"): what comes before its first dot or colon, trailing spaces dropped, in
// any case; the superscript digits count as digits, as Windows counts them.
bool isDeviceName(QStringView name)
{
    static constexpr QStringView Devices[]
        = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    static constexpr QStringView Ports[] = {u"COM", u"LPT"};
    static constexpr QStringView PortDigits = u"123456789\u00B9\u00B2\u00B3";
    const auto end
        = std::find_if(name.begin(), name.end(), [](QChar c) { return c == u'.' || c == u':'; });
    QStringView base = name.first(end - name.begin());
    while (base.endsWith(u' '))
        base.chop(1);
    for (const QStringView device : Devices) {
        if (base.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const QStringView port : Ports) {
        if (base.size() == port.size() + 1 && base.startsWith(port, Qt::CaseInsensitive)
            && PortDigits.contains(base.back()))
            return true;
    }
    return false;
}

// Whether `path` leads to a device rather than to a file: a device's name anywhere in it, or
// a path into the system's device namespaces ("\\.\COM1", "\\?\GLOBALROOT\...", "\??\...").
// Of the paths taken as they stand ("\\?\"), only those to a drive or a network share are files.
bool leadsToDevice(const QString &path)
{
    const QString native = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (native.startsWith(QLatin1String("\\\\.\\")) || native.startsWith(QLatin1String("\\??\\")))
        return true;
    if (native.startsWith(QLatin1String("\\\\?\\"))) {
        const QStringView rest = QStringView(native).mid(4);
        const bool drive = startsWithDrive(rest) && (rest.size() == 2 || rest[2] == u'\\');
        if (!drive && !rest.startsWith(u"UNC\\", Qt::CaseInsensitive))
            return true;
    }
    const QStringList names = native.split(QLatin1Char('\\'));
    return std::any_of(names.cbegin(), names.cend(), isDeviceName);
}

// Every existing file and folder is opened here, by its path. A path to a device is refused
// before anything is opened: opening some devices does something of its own, and reading one
// may wait for ever.
HANDLE openExisting(const QString &path, DWORD access, DWORD share, DWORD flags)
{
    if (leadsToDevice(path))
        throw Failure(QString::fromLatin1(NotRegularFile));
    return CreateFileW(
        nativeWide(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

// What the handle's file is: its volume and index, which no other file on the system shares,
// and its attributes.
struct FileInfo
{
    FileIdentity identity;
    DWORD attributes = 0;
};

FileInfo infoOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info))
        throwLastError();
    return {{info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
        info.dwFileAttributes};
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

    FileIdentity identity() const override { return infoOf(file.get()).identity; }

private:
    Handle file;
};

// A folder is opened without delete sharing, so that it cannot be renamed or removed while open,
// and with listing access, as Windows applies sharing only to a handle that may read, write or
// delete.
constexpr DWORD FolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
constexpr DWORD NoDeleteSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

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

// Where opening an entry of a held folder led.
enum class Opened {
    Missing,
    // The entry itself.
    Here,
    // Somewhere else: a link that the system followed although told not to (Wine opens a
    // Unix symbolic link as what it leads to), or a folder above the open one renamed meanwhile.
    Elsewhere,
};

// Opens the entry `name` of the open folder into `opened`, a link there not followed. The
// Win32 API opens an entry only by its path: the path is taken from the open folder's handle,
// and the handle opened must name that very entry (GetFinalPathNameByHandleW) before anything
// is done with it, since under Wine a Unix symbolic link opens as what it leads to.
Opened openIn(const Handle &folder, const Name &name, DWORD access, Handle &opened)
{
    const QString path = joined(finalName(folder.get()), name);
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

// Removes the entry `name` of the open folder, a link itself and not what it leads to.
void removeIn(const Handle &folder, const Name &name)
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

// Renames the file a handle holds to `name` in the open folder, named by the folder's handle:
// no path is looked up. False where `name` is taken and not to be replaced. Through ntdll, as
// Wine's SetFileInformationByHandle makes the name a full path and then refuses it with the
// folder's handle.
bool renameInto(HANDLE file, const Handle &folder, const Name &name, bool replace)
{
    const std::wstring wide = unitsOf(name).toStdWString();
    const ULONG nameBytes = ULONG(wide.size() * sizeof(WCHAR));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + nameBytes);
    auto *rename = reinterpret_cast<FILE_RENAME_INFORMATION *>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = folder.get();
    rename->FileNameLength = nameBytes;
    std::memcpy(rename->FileName, wide.data(), nameBytes);
    IO_STATUS_BLOCK status = {};
    const NTSTATUS result = ntdll().setInformationFile(
        file, &status, rename, ULONG(buffer.size()), FileRenameInformation);
    if (result == 0)
        return true;
    const DWORD error = ntdll().statusToError(result);
    if (!replace && error == ERROR_ALREADY_EXISTS)
        return false;
    throw systemFailure(error);
}

// Renames the entry `from` of the open folder to `to` there, never over another entry; false
// where `to` is taken.
bool renameIn(const Handle &folder, const Name &from, const Name &to)
{
    Handle entry;
    switch (openIn(folder, from, DELETE | FILE_READ_ATTRIBUTES, entry)) {
    case Opened::Missing:
        throw Failure::noSuchFile();
    case Opened::Elsewhere:
        throw Failure(QString::fromLatin1(LeadsOutside));
    case Opened::Here:
        break;
    }
    return renameInto(entry.get(), folder, to, false);
}

class WindowsFolder : public Folder, public std::enable_shared_from_this<WindowsFolder>
{
public:
    explicit WindowsFolder(HANDLE handle)
        : handle(handle)
        , id(infoOf(handle).identity)
    { }

    const Handle &get() const { return handle; }

    FileIdentity identity() const override { return id; }

    QList<Name> list() const override
    {
        QList<Name> names;
        alignas(LONGLONG) char buffer[64 * 1024];
        FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
        while (GetFileInformationByHandleEx(handle.get(), step, buffer, sizeof buffer)) {
            step = FileIdBothDirectoryInfo;
            for (const char *at = buffer;;) {
                const auto *info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
                const Name name
                    = nameOf(QStringView(reinterpret_cast<const char16_t *>(info->FileName),
                        qsizetype(info->FileNameLength / sizeof(WCHAR))));
                if (name != "." && name != "..")
                    names << name;
                if (info->NextEntryOffset == 0)
                    break;
                at += info->NextEntryOffset;
            }
        }
        if (GetLastError() != ERROR_NO_MORE_FILES)
            throwLastError();
        return names;
    }

    EntryStatus status(const Name &name) const override
    {
        Handle there;
        switch (openIn(handle, name, FILE_READ_ATTRIBUTES, there)) {
        case Opened::Missing:
            return {};
        case Opened::Elsewhere:
            return {EntryKind::Link, std::nullopt};
        case Opened::Here:
            break;
        }
        const FileInfo info = infoOf(there.get());
        return {kindOf(info.attributes), info.identity};
    }

    // Windows has no file without a name.
    std::unique_ptr<Replacement> createUnnamed(const Name &) override { return nullptr; }
    std::unique_ptr<Replacement> createNamed(const Name &name, const Name &target) override;

    void remove(const Name &name) override { removeIn(handle, name); }

    // A save still writing its temporary file holds it without sharing, so it does not open.
    void removeLeftover(const Name &name) override
    {
        Handle entry;
        if (openIn(handle, name, DELETE | FILE_READ_ATTRIBUTES, entry) == Opened::Here
            && kindOf(infoOf(entry.get()).attributes) == EntryKind::RegularFile)
            deleteOnClose(entry);
    }

private:
    Handle handle;
    FileIdentity id;
};

// Written, marked and renamed by its own handle, held without sharing until it is settled (or
// deleted by it): each step acts on the file made in the open folder, and another save that
// clears the leftovers of killed ones cannot open it.
class WindowsReplacement : public Replacement
{
public:
    WindowsReplacement(std::shared_ptr<const WindowsFolder> folder, HANDLE handle, Name target)
        : folder(std::move(folder))
        , file(handle)
        , target(std::move(target))
    { }

    ~WindowsReplacement() override
    {
        if (state == State::Staged)
            skipOnFailure([this] { deleteOnClose(file); });
    }

    qsizetype write(QByteArrayView bytes) override
    {
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), DWORD(std::min(bytes.size(), LargestTransfer)),
                &written, nullptr))
            throwLastError();
        return written;
    }

    // The handle stays open for commit(), which renames the file by it.
    void flush() override
    {
        if (!FlushFileBuffers(file.get()))
            throwLastError();
    }

    void commit() override
    {
        // The replaced file's marks (hidden, system, ...); a new file, or one replacing a link,
        // is a plain one.
        DWORD marks = FILE_ATTRIBUTE_NORMAL;
        const EntryStatus old = folder->status(target);
        if (old.kind == EntryKind::Directory)
            throw Failure(QString::fromLatin1(NotRegularFile));
        if (Handle there; old.kind == EntryKind::RegularFile
            && openIn(folder->get(), target, FILE_READ_ATTRIBUTES, there) == Opened::Here) {
            const DWORD attributes = infoOf(there.get()).attributes;
            // Windows refuses to replace a read-only file; so does this, on every file system.
            if (attributes & FILE_ATTRIBUTE_READONLY)
                throw systemFailure(ERROR_ACCESS_DENIED);
            if (attributes & KeptAttributes)
                marks = attributes & KeptAttributes;
        }
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = marks;
        if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic))
            throwLastError();
        if (old.kind == EntryKind::Missing) {
            renameInto(file.get(), folder->get(), target, false);
            state = State::Fresh;
        } else if (!old.identity) {
            // A link that Wine follows opens as what it leads to, so it has no handle of its own
            // to be renamed aside by: it is replaced, and cannot be put back.
            renameInto(file.get(), folder->get(), target, true);
            state = State::Fresh;
        } else {
            aside = underFreshName(
                target, [&](const Name &name) { return renameIn(folder->get(), target, name); });
            try {
                renameInto(file.get(), folder->get(), target, false);
            } catch (const Failure &) {
                skipOnFailure([&] { renameIn(folder->get(), aside, target); });
                throw;
            }
            state = State::Aside;
            park();
        }
        // As a write-through move would: the file's metadata, its new name with it, to the
        // medium before it may be pulled. The file is in place already whatever this says.
        FlushFileBuffers(file.get());
    }

    void undo() override
    {
        const State was = std::exchange(state, State::Done);
        if (was != State::Fresh && was != State::Aside)
            return;
        deleteOnClose(file);
        file.close();
        parked.close();
        if (was == State::Aside)
            renameIn(folder->get(), aside, target);
    }

    void settle() override
    {
        const State was = std::exchange(state, State::Done);
        file.close();
        parked.close();
        if (was == State::Aside)
            removeIn(folder->get(), aside);
    }

private:
    enum class State { Staged, Fresh, Aside, Done };

    // The old file, aside until undo() puts it back or settle() removes it, is held without
    // delete sharing, as a file being written is: another save clearing the leftovers of
    // killed ones cannot open it, so a save that still has to put it back always can.
    // The file is in place by then: a failure here only leaves the guard out.
    void park()
    {
        skipOnFailure([&] {
            parked.reset(openExisting(joined(finalName(folder->get().get()), aside), FILE_READ_DATA,
                NoDeleteSharing, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
        });
    }

    std::shared_ptr<const WindowsFolder> folder;
    Handle file;
    Name target;
    Name aside; // where the old file waits, while it does
    Handle parked; // the old file while it waits
    State state = State::Staged;
};

std::unique_ptr<Replacement> WindowsFolder::createNamed(const Name &name, const Name &target)
{
    const QString path = joined(finalName(handle.get()), name);
    // CREATE_NEW never opens an existing entry, nor follows a link planted there.
    const HANDLE created
        = CreateFileW(nativeWide(path).c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return nullptr;
        throw systemFailure(error);
    }
    auto file = std::make_unique<WindowsReplacement>(shared_from_this(), created, target);
    // Made in the open folder, by its handle.
    if (finalName(created).compare(path, Qt::CaseInsensitive) != 0)
        throw Failure(QString::fromLatin1(LeadsOutside));
    return file;
}

class WindowsOpenedDrive : public OpenedDrive
{
public:
    WindowsOpenedDrive(const Drive &drive, HANDLE root)
        : root(root)
        , mountPoint(drive.mountPoint)
        , rootName(finalName(root))
    { }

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
            || (infoOf(handle).attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw Failure(QString::fromLatin1(NotRegularFile));
        return file;
    }

    FoundFolder folder(const PathNames &names) override
    {
        auto found = std::make_shared<WindowsFolder>(openFolder(joined(mountPoint, names)));
        PathNames spelt = namesBeneath(rootName, found->get().get());
        if (!(infoOf(found->get().get()).attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw systemFailure(ERROR_DIRECTORY);
        return {std::move(found), std::move(spelt)};
    }

    PathNames resolve(const PathNames &names) override
    {
        const Handle opened(openExisting(
            joined(mountPoint, names), FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS));
        if (!opened.isValid())
            throwLastError();
        return namesBeneath(rootName, opened.get());
    }

private:
    static HANDLE openFolder(const QString &path)
    {
        const HANDLE folder
            = openExisting(path, FolderAccess, NoDeleteSharing, FILE_FLAG_BACKUP_SEMANTICS);
        if (folder == INVALID_HANDLE_VALUE)
            throwLastError();
        return folder;
    }

    Handle root;
    QString mountPoint;
    QString rootName;
};

} // namespace

// Windows itself matches the names of the folders on the way, case-insensitively.
std::unique_ptr<OpenedDrive> openDrive(const Drive &drive, std::shared_ptr<Listings>)
{
    expectMediumWorker();
    Handle root(
        openExisting(drive.mountPoint, FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    if (!root.isValid())
        throwLastError();
    // Another medium in the drive has another volume serial number.
    if (drive.device != 0 && infoOf(root.get()).identity.volume != drive.device)
        throw Failure(QString::fromLatin1(MediumGone));
    return std::make_unique<WindowsOpenedDrive>(drive, root.release());
}

Failure mediumFull()
{
    return systemFailure(ERROR_DISK_FULL);
}

} // namespace host
