/*
 * Wraps the platform's file objects in ones that make the same calls on the medium's worker and
 * wait for the result. openDriveOn() opens the drive there and returns the outermost wrapper; what
 * that opens, finds or stages is wrapped in turn with the same worker. A call captures its own
 * reference to the platform object and copies of its arguments, as it may still be running after
 * the caller has stopped waiting. Destroyed wrappers hand their objects back to the worker.
 */
#include "host/WorkerFiles.h"

#include <cstring>

namespace host {

namespace {

using Worker = std::shared_ptr<MediumWorker>;

constexpr qint64 FlushBytesPerSecond = qint64(1024) * 1024;

// Destroys `object` on the worker after what is queued there: closing a handle is a call on
// the medium too.
template<typename Object> void releaseOn(MediumWorker &worker, std::shared_ptr<Object> object)
{
    // Resetting inside the task drops this reference on the worker, rather than wherever the task
    // itself is later destroyed. If a call given up on still holds the object, it lives until that
    // reference goes too.
    worker.release([object = std::move(object)]() mutable { object.reset(); });
}

class WorkerInputFile : public InputFile
{
public:
    WorkerInputFile(Worker worker, std::shared_ptr<InputFile> file)
        : worker(std::move(worker))
        , file(std::move(file))
    { }

    ~WorkerInputFile() override { releaseOn(*worker, std::move(file)); }

    qsizetype read(char *data, qsizetype size) override
    {
        // Into a buffer of the call's own: one given up on may still fill it later.
        const QByteArray bytes = worker->call([file = file, size] {
            QByteArray buffer(size, Qt::Uninitialized);
            buffer.truncate(file->read(buffer.data(), size));
            return buffer;
        });
        // A short read copies only what came: with a size of 4096 and 100 bytes read, the buffer
        // is cut to 100 and the rest of `data` stays untouched.
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
        return bytes.size();
    }

    qint64 size() const override
    {
        return worker->call([file = file] { return file->size(); });
    }

    // The platform's own file, which the platform's FolderEntry::holds() compares.
    const std::shared_ptr<InputFile> &platformFile() const { return file; }

private:
    Worker worker;
    std::shared_ptr<InputFile> file;
};

class WorkerStagedFile : public StagedFile
{
public:
    WorkerStagedFile(Worker worker, std::shared_ptr<StagedFile> file)
        : worker(std::move(worker))
        , file(std::move(file))
    { }

    ~WorkerStagedFile() override { releaseOn(*worker, std::move(file)); }

    void write(QByteArrayView bytes) override
    {
        // The view may point at memory the caller reuses once it stops waiting, so the call gets a
        // copy.
        worker->call([file = file, bytes = bytes.toByteArray()] { file->write(bytes); });
        written += bytes.size();
    }

    void finish() override
    {
        worker->call([file = file] { file->finish(); }, flushTime());
        // Set only once the flush has returned, so a finish that throws leaves replace() the
        // longer deadline.
        finished = true;
    }

    void replace() override
    {
        // Without a finish before it, replacing may have to write the bytes out itself, so it gets
        // the time of a flush.
        worker->call([file = file] { file->replace(); }, finished ? answerTime() : flushTime());
    }

private:
    // A flush writes out what the medium has not written yet, at worst all of it.
    std::chrono::milliseconds flushTime() const
    {
        // Multiplying first keeps parts of a MiB: 512 KiB add 500 ms, 10 MiB add 10 s.
        return answerTime() + std::chrono::milliseconds(written * 1000 / FlushBytesPerSecond);
    }

    Worker worker;
    std::shared_ptr<StagedFile> file;
    qint64 written = 0;
    bool finished = false;
};

class WorkerFolderEntry : public FolderEntry
{
public:
    WorkerFolderEntry(Worker worker, std::shared_ptr<FolderEntry> entry)
        : worker(std::move(worker))
        , entry(std::move(entry))
    { }

    ~WorkerFolderEntry() override { releaseOn(*worker, std::move(entry)); }

    EntryKind kind() const override
    {
        return worker->call([entry = entry] { return entry->kind(); });
    }

    // `file` comes from the same file services, and so through a worker too.
    bool holds(const InputFile &file) const override
    {
        const auto &input = static_cast<const WorkerInputFile &>(file);
        // Runs on the entry's worker, whichever worker the file came with; both platform objects
        // are held until the comparison returns.
        return worker->call(
            [entry = entry, input = input.platformFile()] { return entry->holds(*input); });
    }

    std::unique_ptr<StagedFile> stage() override
    {
        // Turned into a shared pointer on the worker, so that the wrapper and its later calls can
        // hold the staged file together.
        std::shared_ptr<StagedFile> staged
            = worker->call([entry = entry] { return std::shared_ptr<StagedFile>(entry->stage()); });
        return std::make_unique<WorkerStagedFile>(worker, std::move(staged));
    }

    void removeEverySpelling() override
    {
        worker->call([entry = entry] { entry->removeEverySpelling(); });
    }

private:
    Worker worker;
    std::shared_ptr<FolderEntry> entry;
};

class WorkerDrive : public OpenedDrive
{
public:
    WorkerDrive(Worker worker, std::shared_ptr<OpenedDrive> root)
        : worker(std::move(worker))
        , root(std::move(root))
    { }

    ~WorkerDrive() override { releaseOn(*worker, std::move(root)); }

    PathNames resolve(const PathNames &names) override
    {
        return worker->call([root = root, names] { return root->resolve(names); });
    }

    std::unique_ptr<InputFile> openFile(const PathNames &names) override
    {
        std::shared_ptr<InputFile> file = worker->call(
            [root = root, names] { return std::shared_ptr<InputFile>(root->openFile(names)); });
        return std::make_unique<WorkerInputFile>(worker, std::move(file));
    }

    std::unique_ptr<FolderEntry> entry(const PathNames &names) override
    {
        std::shared_ptr<FolderEntry> found = worker->call(
            [root = root, names] { return std::shared_ptr<FolderEntry>(root->entry(names)); });
        return std::make_unique<WorkerFolderEntry>(worker, std::move(found));
    }

private:
    Worker worker;
    std::shared_ptr<OpenedDrive> root;
};

} // namespace

std::unique_ptr<OpenedDrive> openDriveOn(std::shared_ptr<MediumWorker> worker, const Drive &drive)
{
    std::shared_ptr<OpenedDrive> root
        = worker->call([drive] { return std::shared_ptr<OpenedDrive>(openDrive(drive)); });
    return std::make_unique<WorkerDrive>(std::move(worker), std::move(root));
}

} // namespace host
