#pragma once

#include "host/FileServices.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QSize>
#include <QTemporaryDir>
#include <optional>

// A host for tests. Drives are folders in a temporary directory, and their files go through
// the real file services, which it owns. Questions and Open dialogs take scripted answers: one
// nobody scripted, or an answer left unused, fails the test. Every information box's text
// is recorded, so a test states exactly what the user saw.
class FakeHost : public host::Host
{
public:
    FakeHost();
    ~FakeHost() override;

    // Drives. A new drive's folder is created empty, unless an existing folder (a real
    // medium) is given as its root; the first added is current.
    QString addDrive(QChar letter, const QString &label = {}, const QString &rootFolder = {});
    void removeDrive(QChar letter);
    // The same drive under another label, as when a medium is renamed.
    void relabelDrive(QChar letter, const QString &label);
    void setCurrentDrive(QChar letter);
    // The folder standing in for a drive's root.
    QString root(QChar letter) const;
    // Files on a drive, by a path below its root ("Icons/Disk.ico").
    void writeFile(QChar letter, const QString &path, const QByteArray &bytes) const;
    QByteArray readFile(QChar letter, const QString &path) const;
    bool exists(QChar letter, const QString &path) const;

    // Scripts, taken in order.
    void answerQuestion(bool yes) { questionAnswers.enqueue(yes); }
    void answerOpen(const QString &chosenFileName) { openAnswers.enqueue(chosenFileName); }
    void cancelOpen() { openAnswers.enqueue(std::nullopt); }

    struct Question
    {
        QString message;
        QString caption;
    };
    // What the user was shown, in order.
    QStringList messages;
    QList<Question> questions;
    QList<host::OpenDialog> openDialogs;
    int beeps = 0;
    QSize screen {1920 * 15, 1080 * 15};

    std::unique_ptr<host::TextReader> openForReading(const QString &path) override;
    std::unique_ptr<host::TextWriter> openForWriting(const QString &path) override;
    std::unique_ptr<host::PendingFile> copyFile(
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
    void showOpen(host::OpenDialog &dialog) override;
    void beep() override { ++beeps; }
    QSize screenSize() const override { return screen; }

protected:
    void beginOperation() override { files.beginOperation(); }
    void endOperation() override { files.endOperation(); }

private:
    // The one place the drives change: the file services take them, then the editor learns.
    void setDrives(QList<host::Drive> drives);

    host::FileServices files;
    QTemporaryDir folder;
    QChar current;
    QQueue<bool> questionAnswers;
    QQueue<std::optional<QString>> openAnswers;
};
