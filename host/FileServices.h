#pragma once

#include "host/DrivePaths.h"
#include "host/Host.h"

namespace host {

// The host's file services over drive-form paths: every path goes through the drive
// mapping, then to the services at platform paths. The real host and the tests' host
// share it, so tests exercise the same path rules.
class FileServices : public Host
{
public:
    std::unique_ptr<TextReader> openForReading(const QString &path) override;
    std::unique_ptr<TextWriter> openForWriting(const QString &path) override;
    std::unique_ptr<PendingFile> copyFile(
        const QString &source, const QString &destination) override;
    void deleteFile(const QString &path) override;
    QString resolvedPath(const QString &path) override;
    QString drivePath(const QString &text, const QString &drive) const override;
    QString fromNativePath(const QString &text) const override;
    QImage loadPicture(const QString &path) override;
    QString medium(const QString &driveEntry) const override;

protected:
    void beginOperation() override { }
    void endOperation() override { }

    DrivePaths paths;
};

} // namespace host
