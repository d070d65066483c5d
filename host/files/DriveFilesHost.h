#pragma once

#include "host/files/DriveFiles.h"

namespace host {

// The file half of Host is the same for every host: each path is located on its drive and
// worked on beneath that drive's root by the file services. So it is written once, in this
// base, which owns the file services and forwards to them. A host derives from it, implements
// only what is its own (the message boxes and the Open dialog, where its drive list comes
// from, the screen) and hands it the drives through setDrives, the one place they change.
class DriveFilesHost : public Host
{
    Q_OBJECT

public:
    std::unique_ptr<TextReader> openForReading(const QString &path) override;
    void readAhead(const QString &path) override;
    std::unique_ptr<TextWriter> openForWriting(const QString &path) override;
    std::unique_ptr<PendingReplacement> copyFile(
        const QString &source, const QString &destination) override;
    void deleteFile(const QString &path) override;
    std::unique_ptr<FoundEntry> findFile(const QString &path) override;
    QString drivePath(const QString &text, const QString &drive) const override;
    QString fromNativePath(const QString &text) override;
    QImage loadPicture(const QString &path) override;
    std::optional<Drive> medium(const QString &driveEntry) const override;

protected:
    // The drives paths lie on, in letter order: the file services take them, then
    // drivesChanged tells the editor.
    void setDrives(QList<Drive> drives);
    const QList<Drive> &drives() const { return files.drives(); }
    // For the Open dialog, which shows platform paths.
    const DrivePaths &drivePaths() const { return files.drivePaths(); }
    // For the Open dialog's start: `look` on the worker of `drivePath`'s medium.
    QString lookAt(const QString &drivePath, std::function<QString(const DrivePaths &)> look)
    {
        return files.lookAt(drivePath, std::move(look));
    }
    // For the tests' host only: the `nth` commit of a new file from now on fails with
    // `failure` (FileFaults).
    void failCommit(int nth, const Failure &failure) { files.faults().failCommit(nth, failure); }
    // For the tests' host only: the faults the platform seam's calls meet (FileFaults).
    FileFaults &fileFaults() { return files.faults(); }

    void beginHold() override { files.beginHold(); }
    void endHold() override { files.endHold(); }

private:
    DriveFiles files;
};

} // namespace host
