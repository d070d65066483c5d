#pragma once

#include "host/DriveList.h"
#include "host/FileServices.h"

namespace host {

// The real host: the system's drives and their files, Qt's message boxes and Open dialog,
// the screen.
class QtHost : public Host
{
    Q_OBJECT

public:
    QtHost();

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

    void information(const QString &message) override;
    bool question(const QString &message, const QString &caption) override;
    QStringList driveEntries() const override;
    QString currentDrive() const override;
    void showOpen(OpenDialog &dialog) override;
    void beep() override;
    QSize screenSize() const override;

protected:
    void beginOperation() override { files.beginOperation(); }
    void endOperation() override { files.endOperation(); }

private:
    DriveList driveList;
    FileServices files; // fed from driveList, in the constructor only
};

} // namespace host
