#pragma once

// A host for the benchmarks: drive c: is a given folder, its files go through the real file
// services, and no message box ever opens.

#include "host/FileServices.h"

class FolderHost : public host::Host
{
public:
    explicit FolderHost(const QString &root)
    {
        files.setDrives({{u'c', QStringLiteral("x"), root}});
    }

    std::unique_ptr<host::TextReader> openForReading(const QString &path) override
    {
        return files.openForReading(path);
    }
    std::unique_ptr<host::TextWriter> openForWriting(const QString &path) override
    {
        return files.openForWriting(path);
    }
    std::unique_ptr<host::PendingFile> copyFile(
        const QString &source, const QString &destination) override
    {
        return files.copyFile(source, destination);
    }
    void deleteFile(const QString &path) override { files.deleteFile(path); }
    QString resolvedPath(const QString &path) override { return files.resolvedPath(path); }
    QString drivePath(const QString &text, const QString &drive) const override
    {
        return files.drivePath(text, drive);
    }
    QString fromNativePath(const QString &text) const override
    {
        return files.fromNativePath(text);
    }
    QImage loadPicture(const QString &path) override { return files.loadPicture(path); }
    QString medium(const QString &driveEntry) const override { return files.medium(driveEntry); }

    void information(const QString &) override { }
    bool question(const QString &, const QString &) override { return false; }
    QStringList driveEntries() const override { return {QStringLiteral("c: [x]")}; }
    QString currentDrive() const override { return QStringLiteral("c: [x]"); }
    void showOpen(host::OpenDialog &) override { }
    void beep() override { }
    QSize screenSize() const override { return {}; }

protected:
    void beginOperation() override { files.beginOperation(); }
    void endOperation() override { files.endOperation(); }

private:
    host::FileServices files;
};
