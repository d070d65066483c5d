#pragma once

// A host and fields for the benchmarks: drive c: is a given folder, its files go through the
// real file services, no message box ever opens, and the fields are plain values.

#include "editor/Fields.h"
#include "host/FileServices.h"

#include <QImage>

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

// Fields as cheap as plain values can be, so the measurement is the editor's own work.
class PlainFields : public editor::Fields
{
public:
    QString drive() const override { return entry; }
    QString run() const override { return runText; }
    void setRun(const QString &text) override { runText = text; }
    QString icon() const override { return iconText; }
    void setIcon(const QString &text) override { iconText = text; }
    void setPreview(const QImage &image) override { picture = image; }
    int enabledAll() const override { return all; }
    void setEnabledAll(int value) override { all = value; }
    int enabledRun() const override { return runFlag; }
    void setEnabledRun(int value) override { runFlag = value; }
    int enabledIcon() const override { return iconFlag; }
    void setEnabledIcon(int value) override { iconFlag = value; }
    int copyIcon() const override { return copy; }
    void setCopyIcon(int value) override { copy = value; }
    bool copyIconEnabled() const override { return copyEnabled; }
    void setCopyIconEnabled(bool enabled) override { copyEnabled = enabled; }
    QString copyIconTag() const override { return tag; }
    void setCopyIconCaption(const QString &caption) override { copyCaption = caption; }
    void setRunLabel(const QString &caption) override { runCaption = caption; }
    void setIconLabel(const QString &caption) override { iconCaption = caption; }
    int frameCount() const override { return 2; }
    void setFrameVisible(int index, bool visible) override { frames[index] = visible; }
    void setTitle(const QString &title) override { titleText = title; }

private:
    QString entry = QStringLiteral("c: [x]");
    QString runText;
    QString iconText;
    QImage picture;
    int all = 0;
    int runFlag = 0;
    int iconFlag = 0;
    int copy = 0;
    bool copyEnabled = true;
    QString tag = QStringLiteral("Copy to drive ");
    QString copyCaption;
    QString runCaption;
    QString iconCaption;
    bool frames[2] = {};
    QString titleText;
};
