#pragma once

#include "host/files/DriveFilesHost.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QSize>
#include <QTemporaryDir>
#include <optional>

// A host for tests. Drives are folders in a temporary directory, and their files go through
// the real file services (DriveFilesHost). Questions and Open dialogs take scripted answers: one
// nobody scripted, or an answer left unused, fails the test. Every information box's text
// is recorded, so a test states exactly what the user saw.
class FakeHost : public host::DriveFilesHost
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
    // The drive with its medium's device: told late, as a slow medium tells it, or another.
    void setDevice(QChar letter, quint64 device);
    void setCurrentDrive(QChar letter);
    // The folder standing in for a drive's root.
    QString root(QChar letter) const;
    // Files on a drive, by a path below its root ("Icons/Disk.ico").
    void writeFile(QChar letter, const QString &path, const QByteArray &bytes) const;
    QByteArray readFile(QChar letter, const QString &path) const;
    bool exists(QChar letter, const QString &path) const;

    // The `nth` commit of a new file from now on fails with `failure`, as a file mounted over
    // autorun.inf or an immutable flag makes one fail.
    using host::DriveFilesHost::failCommit;
    // The n-th call on the platform seam failing, not answering or answering late.
    using host::DriveFilesHost::fileFaults;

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
    int readmesOpened = 0;
    int beeps = 0;
    QSize screen {1920 * 15, 1080 * 15};

    void information(const QString &message) override;
    bool question(const QString &message, const QString &caption) override;
    QStringList driveEntries() const override;
    QString currentDrive() const override;
    void showOpen(host::OpenDialog &dialog) override;
    void openReadme() override { ++readmesOpened; }
    void beep() override { ++beeps; }
    QSize screenSize() const override { return screen; }

private:
    QTemporaryDir folder;
    QChar current;
    QQueue<bool> questionAnswers;
    QQueue<std::optional<QString>> openAnswers;
};
