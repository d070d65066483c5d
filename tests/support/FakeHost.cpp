/*
 * Keeps the drives in the base class's list: each edit copies drives(), alters the copy and hands
 * it back through setDrives(). File helpers go through root(), which turns a letter into a folder.
 * Questions and Open dialogs are recorded first and then answered from queues, which must be empty
 * again when the host is destroyed.
 */
#include "FakeHost.h"

#include <QDir>
#include <QFile>
#include <QTest>

FakeHost::FakeHost()
{
    if (!folder.isValid())
        QTest::qFail("no temporary folder for the drives", __FILE__, __LINE__);
}

FakeHost::~FakeHost()
{
    // A host local to a test function is destroyed before that function ends, so a leftover answer
    // counts against that test.
    if (!questionAnswers.isEmpty())
        QTest::qFail("a scripted answer to a question was never asked for", __FILE__, __LINE__);
    if (!openAnswers.isEmpty())
        QTest::qFail("a scripted Open dialog was never shown", __FILE__, __LINE__);
}

QString FakeHost::addDrive(QChar letter, const QString &label, const QString &rootFolder)
{
    QString path = rootFolder.isEmpty() ? folder.filePath(QString(letter)) : rootFolder;
    QDir().mkpath(path);
    QList<host::Drive> updated = drives();
    updated.append({letter, label, path});
    // Drives are handed over in letter order: adding e and then c puts c first, though e stays
    // current.
    std::sort(updated.begin(), updated.end(),
        [](const host::Drive &a, const host::Drive &b) { return a.letter < b.letter; });
    if (current.isNull())
        current = letter;
    setDrives(updated);
    return path;
}

void FakeHost::removeDrive(QChar letter)
{
    QList<host::Drive> updated = drives();
    // `current` keeps its letter, so currentDrive() is empty after the current drive is removed,
    // until that letter is added again.
    updated.removeIf([letter](const host::Drive &drive) { return drive.letter == letter; });
    setDrives(updated);
}

void FakeHost::relabelDrive(QChar letter, const QString &label)
{
    QList<host::Drive> updated = drives();
    for (host::Drive &drive : updated) {
        if (drive.letter == letter)
            drive.label = label;
    }
    setDrives(updated);
}

void FakeHost::setDevice(QChar letter, quint64 device)
{
    QList<host::Drive> updated = drives();
    for (host::Drive &drive : updated) {
        if (drive.letter == letter)
            drive.device = device;
    }
    setDrives(updated);
}

void FakeHost::setCurrentDrive(QChar letter)
{
    current = letter;
}

QString FakeHost::root(QChar letter) const
{
    for (const host::Drive &drive : drives()) {
        if (drive.letter == letter)
            return drive.mountPoint;
    }
    // A letter without a drive still gets its folder in the temporary directory, so files can be
    // laid out before addDrive().
    return folder.filePath(QString(letter));
}

void FakeHost::writeFile(QChar letter, const QString &path, const QByteArray &bytes) const
{
    const QString native = root(letter) + QLatin1Char('/') + path;
    // QFile creates no parent folders, so "Icons/Disk.ico" needs Icons made first.
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile file(native);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QLatin1String("cannot write ") + native), __FILE__, __LINE__);
}

QByteArray FakeHost::readFile(QChar letter, const QString &path) const
{
    QFile file(root(letter) + QLatin1Char('/') + path);
    // A file that cannot be opened reads like an empty one; exists() tells a missing file apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool FakeHost::exists(QChar letter, const QString &path) const
{
    return QFileInfo::exists(root(letter) + QLatin1Char('/') + path);
}

void FakeHost::information(const QString &message)
{
    messages.append(message);
}

bool FakeHost::question(const QString &message, const QString &caption)
{
    questions.append({message, caption});
    if (questionAnswers.isEmpty()) {
        // qFail() records the failure but returns, so the caller still needs an answer and gets a
        // no.
        QTest::qFail(
            qPrintable(QLatin1String("unscripted question: ") + message), __FILE__, __LINE__);
        return false;
    }
    return questionAnswers.dequeue();
}

QStringList FakeHost::driveEntries() const
{
    QStringList entries;
    for (const host::Drive &drive : drives())
        entries << host::DriveEntry(drive);
    return entries;
}

QString FakeHost::currentDrive() const
{
    for (const host::Drive &drive : drives()) {
        if (drive.letter == current)
            return host::DriveEntry(drive);
    }
    return {};
}

void FakeHost::showOpen(host::OpenDialog &dialog)
{
    // Copied before an answer is filled in, so the record shows the dialog as the caller set it
    // up.
    openDialogs.append(dialog);
    if (openAnswers.isEmpty()) {
        QTest::qFail(qPrintable(QLatin1String("unscripted Open dialog: ") + dialog.title), __FILE__,
            __LINE__);
        return;
    }
    // The entry of cancelOpen() holds no value: it is used up, but leaves fileName as the caller
    // had it.
    if (const std::optional<QString> chosen = openAnswers.dequeue())
        dialog.fileName = *chosen;
}
