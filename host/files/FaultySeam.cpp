/*
 * Wraps an opened drive, and what is reached through it, in decorators that share one FileFaults,
 * so a single count runs across drive, folders, files and replacements. withFaults wraps the
 * drive, the drive wraps the files and folders it opens, and a folder wraps the replacements it
 * creates. Where beforeCall throws, the wrapped call is not made.
 */
#include "host/files/FileFaults.h"

namespace host {

// The platform seam with the faults a test arms (FileFaults): each call first asks the faults
// whether it fails. Used only while a test counts calls.

namespace {

using Faults = std::shared_ptr<FileFaults>;

class FaultyInputFile : public InputFile
{
public:
    FaultyInputFile(std::unique_ptr<InputFile> file, Faults faults)
        : file(std::move(file))
        , faults(std::move(faults))
    { }

    qsizetype read(char *data, qsizetype size) override
    {
        // The text is what failCall's `only` is compared with. After failCall(2, CallFault::Error,
        // "read") the first read goes through, and the second throws before a byte is taken.
        faults->beforeCall("read");
        return file->read(data, size);
    }
    qint64 size() const override
    {
        faults->beforeCall("size");
        return file->size();
    }
    FileIdentity identity() const override
    {
        faults->beforeCall("identity");
        return file->identity();
    }

private:
    std::unique_ptr<InputFile> file;
    // A share of its own, since a file may outlive the drive wrapper that opened it.
    Faults faults;
};

class FaultyReplacement : public Replacement
{
public:
    FaultyReplacement(std::unique_ptr<Replacement> file, Faults faults)
        : file(std::move(file))
        , faults(std::move(faults))
    { }

    qsizetype write(QByteArrayView bytes) override
    {
        faults->beforeCall("write");
        return file->write(bytes);
    }
    void flush() override
    {
        faults->beforeCall("flush");
        file->flush();
    }
    void commit() override
    {
        // Error and NotAnswering throw here, so nothing was put in place; Late waits, then commits
        // all the same.
        faults->beforeCall("commit");
        file->commit();
    }
    void undo() override
    {
        faults->beforeCall("undo");
        file->undo();
    }
    void settle() override
    {
        faults->beforeCall("settle");
        file->settle();
    }

private:
    std::unique_ptr<Replacement> file;
    Faults faults;
};

// Keeps none as none: a wrapper around null would look to the caller like a file that was made,
// and its first write would go through a null pointer.
std::unique_ptr<Replacement> faulty(std::unique_ptr<Replacement> file, const Faults &faults)
{
    if (!file)
        return nullptr;
    return std::make_unique<FaultyReplacement>(std::move(file), faults);
}

class FaultyFolder : public Folder
{
public:
    FaultyFolder(std::shared_ptr<Folder> folder, Faults faults)
        : folder(std::move(folder))
        , faults(std::move(faults))
    { }

    FileIdentity identity() const override
    {
        // Counts under the same name as a file's identity(), so a count limited to "identity"
        // takes in both.
        faults->beforeCall("identity");
        return folder->identity();
    }
    QList<Name> list() const override
    {
        faults->beforeCall("list");
        return folder->list();
    }
    EntryStatus status(const Name &name) const override
    {
        faults->beforeCall("status");
        return folder->status(name);
    }
    std::unique_ptr<Replacement> createUnnamed(const Name &target) override
    {
        faults->beforeCall("createUnnamed");
        return faulty(folder->createUnnamed(target), faults);
    }
    std::unique_ptr<Replacement> createNamed(const Name &name, const Name &target) override
    {
        faults->beforeCall("createNamed");
        return faulty(folder->createNamed(name, target), faults);
    }
    void remove(const Name &name) override
    {
        faults->beforeCall("remove");
        folder->remove(name);
    }
    void removeLeftover(const Name &name) override
    {
        faults->beforeCall("removeLeftover");
        folder->removeLeftover(name);
    }

private:
    std::shared_ptr<Folder> folder;
    Faults faults;
};

class FaultyDrive : public OpenedDrive
{
public:
    FaultyDrive(std::unique_ptr<OpenedDrive> drive, Faults faults)
        : drive(std::move(drive))
        , faults(std::move(faults))
    { }

    std::unique_ptr<InputFile> openFile(const PathNames &names) override
    {
        faults->beforeCall("openFile");
        // Needs no check for null, unlike faulty(): a file that cannot be opened throws.
        return std::make_unique<FaultyInputFile>(drive->openFile(names), faults);
    }
    FoundFolder folder(const PathNames &names) override
    {
        faults->beforeCall("folder");
        FoundFolder found = drive->folder(names);
        // The real folder moves into the wrapper before the wrapper takes its place; the names
        // stay as the drive spelt them.
        found.folder = std::make_shared<FaultyFolder>(std::move(found.folder), faults);
        return found;
    }
    PathNames resolve(const PathNames &names) override
    {
        faults->beforeCall("resolve");
        return drive->resolve(names);
    }

private:
    std::unique_ptr<OpenedDrive> drive;
    Faults faults;
};

} // namespace

std::unique_ptr<OpenedDrive> withFaults(std::unique_ptr<OpenedDrive> drive, Faults faults)
{
    return std::make_unique<FaultyDrive>(std::move(drive), std::move(faults));
}

} // namespace host
