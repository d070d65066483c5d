#pragma once

#include "host/Host.h"
#include "host/drives/DrivePaths.h"
#include "host/files/FileFaults.h"
#include "host/files/MediumWorker.h"

#include <map>

namespace host {

// The host's file services over drive-form paths: each path is located on its drive and
// resolved beneath that drive's root (FileSeam.h), every call on a medium made on that
// medium's worker (WorkerSeam.h), so that a medium that does not answer fails the call
// instead of freezing the caller. A file that is only read may also lie on a network share,
// whose root stands in for a drive's. Every host owns one through DriveFilesHost,
// the tests' host included, so tests exercise the same path rules. The functions are those of
// Host; see there.
class DriveFiles
{
public:
    DriveFiles();
    ~DriveFiles();
    DriveFiles(const DriveFiles &) = delete;
    DriveFiles &operator=(const DriveFiles &) = delete;

    // The drives paths lie on, in letter order.
    void setDrives(QList<Drive> drives);
    const QList<Drive> &drives() const { return paths.drives(); }
    // For the Open dialog, which shows platform paths.
    const DrivePaths &drivePaths() const { return paths; }
    std::unique_ptr<TextReader> openForReading(const QString &path);
    void readAhead(const QString &path);
    std::unique_ptr<TextWriter> openForWriting(const QString &path);
    std::unique_ptr<PendingReplacement> copyFile(const QString &source, const QString &destination);
    void deleteFile(const QString &path);
    std::unique_ptr<FoundEntry> findFile(const QString &path);
    QString drivePath(const QString &text, const QString &drive) const;
    QString fromNativePath(const QString &text);
    QImage loadPicture(const QString &path);
    std::optional<Drive> medium(const QString &driveEntry) const;
    // Runs `look` on the worker of the medium `drivePath` lies on, with the drives as they are
    // now: for the Open dialog's start (LookAtMedium). Throws what `look` throws, NotAnswering
    // where the medium does not answer.
    QString lookAt(const QString &drivePath, std::function<QString(const DrivePaths &)> look);

    // Host::Hold: while one lasts, each drive's root is opened once and kept, and each letter
    // means the medium it meant when the hold began. Each service call holds the drives too.
    void beginHold();
    void endHold();

    // The failures a test makes the services meet (FileFaults).
    FileFaults &faults() { return *armed; }

private:
    class FoundOnDrive;
    struct Located;
    struct Opened
    {
        std::unique_ptr<OpenedDrive> root;
        std::shared_ptr<Listings> listings;
    };
    struct ReadAhead;

    // Where `path` lies, its drive's root opened for the operation under way: on a listed drive,
    // where files are written and deleted (locate); for a file to read, also on a network share
    // (locateForReading). rootOf opens each root once per operation.
    Located locate(const QString &path);
    Located locateForReading(const QString &path);
    Located rootOf(DrivePaths::Location location);
    std::unique_ptr<InputFile> takeReadAhead(
        const QString &path, const DrivePaths::Location &location);
    // Fails with MediumGone unless the drive's letter still means the medium it did.
    void checkStillThere(const Drive &drive) const;

    DrivePaths paths;
    MediumWorkers workers;
    int holds = 0;
    // The drives as the operation under way began: within it a letter means the medium it
    // meant then.
    DrivePaths operationPaths;
    // By letter and root (a share's has no letter), while an operation runs.
    std::map<std::pair<QChar, QString>, Opened> opened;
    std::shared_ptr<FileFaults> armed = std::make_shared<FileFaults>();
    // Until the first operation after it ends.
    std::unique_ptr<ReadAhead> ahead;
};

} // namespace host
