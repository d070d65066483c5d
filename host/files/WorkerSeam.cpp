/*
 * Puts wrappers with the platform's own interfaces around its drive, folder, input file and
 * replacement, so that a caller uses them as usual while the work runs on a MediumWorker. Control
 * starts at openDriveOn() or FileOpenedAhead, which give a wrapped root; folders and input files
 * come wrapped from the root, and replacements from a folder, all on the same worker. The wrappers
 * hold their object by shared_ptr and the queued lambdas copy that pointer, so a call still
 * running keeps the object alive after its wrapper is gone.
 */
#include "host/files/WorkerSeam.h"

#include <cstring>

namespace host {

namespace {

using Worker = std::shared_ptr<MediumWorker>;

// The slowest pace at which a flush still counts as going on; flushTime() turns it into a
// deadline.
constexpr qint64 FlushBytesPerSecond = qint64(1024) * 1024;

// Destroys `object` on the worker after what is queued there: closing a handle is a call on
// the medium too.
template<typename Object> void releaseOn(MediumWorker &worker, std::shared_ptr<Object> object)
{
    // The reference is dropped inside the queued function, not whenever that function itself is
    // destroyed, so the closing takes its turn on the worker. `mutable` lets reset() change the
    // captured pointer.
    worker.release([object = std::move(object)]() mutable { object.reset(); });
}

class WorkerInputFile : public InputFile
{
public:
    WorkerInputFile(Worker worker, std::shared_ptr<InputFile> file)
        : worker(std::move(worker))
        , file(std::move(file))
    { }

    // Moving the pointer out leaves the member empty, so its own destructor, which runs next on
    // the caller's thread, has nothing to close.
    ~WorkerInputFile() override { releaseOn(*worker, std::move(file)); }

    qsizetype read(char *data, qsizetype size) override
    {
        // Into a buffer of the call's own: one given up on may still fill it later.
        const QByteArray bytes = worker->call([file = file, size] {
            QByteArray buffer(size, Qt::Uninitialized);
            // The buffer's length carries the count back: 10 bytes read of 4096 asked for give an
            // array of 10, and the end of the file gives an empty one.
            buffer.truncate(file->read(buffer.data(), size));
            return buffer;
        });
        // Runs on the caller's thread once the call has answered, so the worker never touches
        // `data`.
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
        return bytes.size();
    }

    qint64 size() const override
    {
        return worker->call([file = file] { return file->size(); });
    }

    FileIdentity identity() const override
    {
        return worker->call([file = file] { return file->identity(); });
    }

private:
    Worker worker;
    std::shared_ptr<InputFile> file;
};

class WorkerReplacement : public Replacement
{
public:
    WorkerReplacement(Worker worker, std::shared_ptr<Replacement> file)
        : worker(std::move(worker))
        , file(std::move(file))
    { }

    ~WorkerReplacement() override { releaseOn(*worker, std::move(file)); }

    qsizetype write(QByteArrayView bytes) override
    {
        // The bytes are copied because the view's memory belongs to the caller, who may free it
        // while a write that was given up on still runs.
        const qsizetype taken = worker->call(
            [file = file, bytes = bytes.toByteArray()] { return file->write(bytes); });
        // Reached only when the call returned, so a write that throws adds nothing.
        written += taken;
        return taken;
    }

    void flush() override
    {
        // `written` counts from the file's creation and is not reset here, so a second flush gets
        // the time for the whole file again.
        worker->call([file = file] { file->flush(); }, flushTime(written));
    }
    // A commit that answers after it was given up on is undone there and then: the caller has
    // been told that it failed.
    void commit() override
    {
        worker->callUndoingIfLate([file = file] { file->commit(); },
            [file = file] { skipOnFailure([&] { file->undo(); }); });
    }
    // Putting the old file back, and removing it once the new one is in place, are done
    // whether or not the medium answers now: behind a call given up on, they wait for it and
    // are done as it returns, before anything else. What fails there stays for the next save.
    void undo() override
    {
        // The destructor queues its release behind this one, so a wrapper destroyed right after
        // undo() still has the undo done before its handle closes.
        worker->release([file = file] { skipOnFailure([&] { file->undo(); }); });
    }
    void settle() override
    {
        worker->release([file = file] { skipOnFailure([&] { file->settle(); }); });
    }

private:
    Worker worker;
    std::shared_ptr<Replacement> file;
    qint64 written = 0;
};

// A new file the platform made, or none where it made none.
std::unique_ptr<Replacement> onWorker(const Worker &worker, std::shared_ptr<Replacement> file)
{
    // Null has to stay null: a wrapper around nothing would tell the caller that a file was made.
    if (!file)
        return nullptr;
    return std::make_unique<WorkerReplacement>(worker, std::move(file));
}

class WorkerFolder : public Folder
{
public:
    WorkerFolder(Worker worker, std::shared_ptr<Folder> folder)
        : worker(std::move(worker))
        , folder(std::move(folder))
    { }

    ~WorkerFolder() override { releaseOn(*worker, std::move(folder)); }

    FileIdentity identity() const override
    {
        return worker->call([folder = folder] { return folder->identity(); });
    }

    QList<Name> list() const override
    {
        return worker->call([folder = folder] { return folder->list(); });
    }

    EntryStatus status(const Name &name) const override
    {
        // `name` is captured by value, since the caller's own may be gone when a late call gets to
        // it.
        return worker->call([folder = folder, name] { return folder->status(name); });
    }

    std::unique_ptr<Replacement> createUnnamed(const Name &target) override
    {
        return onWorker(worker, worker->call([folder = folder, target] {
            // Shared from the start, because the wrapper's later calls each copy the pointer into
            // their lambda.
            return std::shared_ptr<Replacement>(folder->createUnnamed(target));
        }));
    }

    std::unique_ptr<Replacement> createNamed(const Name &name, const Name &target) override
    {
        return onWorker(worker, worker->call([folder = folder, name, target] {
            return std::shared_ptr<Replacement>(folder->createNamed(name, target));
        }));
    }

    void remove(const Name &name) override
    {
        worker->call([folder = folder, name] { folder->remove(name); });
    }

    void removeLeftover(const Name &name) override
    {
        worker->call([folder = folder, name] { folder->removeLeftover(name); });
    }

private:
    Worker worker;
    std::shared_ptr<Folder> folder;
};

class WorkerDrive : public OpenedDrive
{
public:
    WorkerDrive(Worker worker, std::shared_ptr<OpenedDrive> root)
        : worker(std::move(worker))
        , root(std::move(root))
    { }

    ~WorkerDrive() override { releaseOn(*worker, std::move(root)); }

    std::unique_ptr<InputFile> openFile(const PathNames &names) override
    {
        std::shared_ptr<InputFile> file = worker->call(
            [root = root, names] { return std::shared_ptr<InputFile>(root->openFile(names)); });
        return std::make_unique<WorkerInputFile>(worker, std::move(file));
    }

    FoundFolder folder(const PathNames &names) override
    {
        FoundFolder found = worker->call([root = root, names] { return root->folder(names); });
        // Only the folder is exchanged for its wrapper; whatever else was found is passed on as
        // the worker returned it.
        found.folder = std::make_shared<WorkerFolder>(worker, std::move(found.folder));
        return found;
    }

    PathNames resolve(const PathNames &names) override
    {
        return worker->call([root = root, names] { return root->resolve(names); });
    }

private:
    Worker worker;
    std::shared_ptr<OpenedDrive> root;
};

// The root of `drive`, opened on its worker, meeting the `faults` a test arms.
std::shared_ptr<OpenedDrive> openRoot(const Drive &drive, const std::shared_ptr<Listings> &listings,
    const std::shared_ptr<FileFaults> &faults)
{
    // Without faults that count calls, the platform's drive is used bare, with no layer in
    // between.
    if (!faults || !faults->countsCalls())
        return openDrive(drive, listings);
    // Counted here by hand because withFaults() needs a drive that is already open.
    faults->beforeCall("openDrive");
    return withFaults(openDrive(drive, listings), faults);
}

} // namespace

std::chrono::milliseconds flushTime(qint64 written)
{
    // Multiplying before dividing keeps parts of a second: 512 KiB adds 524288 * 1000 / 1048576 =
    // 500 ms, where dividing first would add 0. With nothing written, answerTime() alone remains.
    return answerTime() + std::chrono::milliseconds(written * 1000 / FlushBytesPerSecond);
}

std::unique_ptr<OpenedDrive> openDriveOn(std::shared_ptr<MediumWorker> worker, const Drive &drive,
    std::shared_ptr<Listings> listings, std::shared_ptr<FileFaults> faults)
{
    std::shared_ptr<OpenedDrive> root
        = worker->call([drive, listings = std::move(listings), faults = std::move(faults)] {
              return openRoot(drive, listings, faults);
          });
    return std::make_unique<WorkerDrive>(std::move(worker), std::move(root));
}

FileOpenedAhead::FileOpenedAhead(std::shared_ptr<MediumWorker> worker, const Drive &drive,
    std::shared_ptr<Listings> listings, const PathNames &names, std::shared_ptr<FileFaults> faults)
    : worker(worker)
    , opening(MediumWorker::start(std::move(worker),
          [drive, listings = std::move(listings), names, faults = std::move(faults)] {
              OnWorker opened;
              // Outside the try, so that a root that fails to open fails the whole start, while a
              // file that fails is kept beside a root that can still be used.
              opened.root = openRoot(drive, listings, faults);
              try {
                  opened.file = opened.root->openFile(names);
              } catch (...) {
                  opened.failure = std::current_exception();
              }
              return opened;
          }))
{ }

FileOpenedAhead::Opened FileOpenedAhead::take()
{
    OnWorker opened = opening.take();
    Opened taken;
    taken.root = std::make_unique<WorkerDrive>(worker, std::move(opened.root));
    // A missing file stays null, so the caller can tell it from an opened one and look at
    // `failure`.
    if (opened.file)
        taken.file = std::make_unique<WorkerInputFile>(worker, std::move(opened.file));
    taken.failure = std::move(opened.failure);
    return taken;
}

} // namespace host
