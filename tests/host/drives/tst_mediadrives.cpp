/*
 * Mounts and unmounts small tmpfs file systems with the real commands and checks how a live
 * DriveList reacts: how often it signals, which entries and letters it shows, and which drive is
 * current. A signal only arrives once the event loop runs, so the tests wait for a signal count
 * before they look at the list. Mount points are noted in a shared list as they are made, and
 * cleanup() unmounts from that list after a test.
 */
#include "TestFiles.h"
#include "host/drives/DriveList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace host;
using namespace Qt::StringLiterals;

// Media plugged in and pulled while a DriveList watches. Mounts for real, so it runs only
// inside the private mount namespace that tests/media/drives.sh sets up; TARNWICK_MEDIA
// names the folder (standing for /media) to mount under.
class TestMediaDrives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void mediumComesAndGoes_data();
    void mediumComesAndGoes();
    void mountsThatAreNoDrivesChangeNothing();
    void workingDirectoryOnMedium();

private:
    QString media;
    // Mount points still to be undone, oldest first. A test appends one only after its mount
    // succeeded.
    QStringList mounted;
    QTemporaryDir scratch; // outlives every mount made on it
};

namespace {

// False when the program can't start, doesn't finish within QProcess's default wait, crashes or
// returns a code other than 0.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// "e: [LABEL] at /media/LABEL", or empty when no drive is mounted there.
QString driveAt(const DriveList &list, const QString &mountPoint)
{
    for (const Drive &drive : list.drives()) {
        if (drive.mountPoint == mountPoint)
            return DriveEntry(drive) + u" at "_s + drive.mountPoint;
    }
    return {};
}

quint64 deviceAt(const DriveList &list, const QString &mountPoint)
{
    for (const Drive &drive : list.drives()) {
        if (drive.mountPoint == mountPoint)
            return drive.device;
    }
    return 0;
}

bool mountTmpfs(const QString &mountPoint)
{
    return run(
        u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=16k"_s, u"tarnwick"_s, mountPoint});
}

// One pass is enough only while drives() is in ascending letter order: c, d, e gives f, and c, e
// gives d. Were e listed before d, the result would be e, which is taken.
QChar lowestFreeLetter(const DriveList &list)
{
    char16_t letter = u'd';
    for (const Drive &drive : list.drives()) {
        if (drive.letter == QChar(letter))
            ++letter;
    }
    return {letter};
}

} // namespace

void TestMediaDrives::init()
{
    media = qEnvironmentVariable("TARNWICK_MEDIA");
    if (media.isEmpty())
        QSKIP("needs real mounts in a private mount namespace: run tests/media/drives.sh");
}

void TestMediaDrives::cleanup()
{
    // A file system that holds the working directory is busy and can't be unmounted, so step off
    // it first.
    QDir::setCurrent(QDir::rootPath());
    while (!mounted.isEmpty())
        run(u"umount"_s, {mounted.takeLast()});
}

void TestMediaDrives::mediumComesAndGoes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"TARNSTICK"_s;
    QTest::newRow("blank") << u"TARN STICK"_s;
    QTest::newRow("tab, newline and backslash") << u"a\tb\nc\\d"_s;
}

void TestMediaDrives::mediumComesAndGoes()
{
    QFETCH(QString, name);
    DriveList list;
    QSignalSpy changed(&list, &DriveList::changed);
    // Must be read before mounting, as the new drive then takes this letter.
    const QChar letter = lowestFreeLetter(list);
    const QString mountPoint = media + u'/' + name;
    const QString entry = QString(letter) + u": ["_s + name + u"] at "_s + mountPoint;
    QVERIFY(QDir().mkpath(mountPoint));

    QVERIFY(mountTmpfs(mountPoint));
    mounted << mountPoint;
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(driveAt(list, mountPoint), entry);
    QCOMPARE(deviceAt(list, mountPoint), testfiles::deviceOf(mountPoint));

    // takeLast() drops the path from the list as it unmounts, so cleanup() won't try it again.
    QVERIFY(run(u"umount"_s, {mounted.takeLast()}));
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(driveAt(list, mountPoint), QString());

    // Back again, it gets its old letter.
    QVERIFY(mountTmpfs(mountPoint));
    mounted << mountPoint;
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(driveAt(list, mountPoint), entry);
}

void TestMediaDrives::mountsThatAreNoDrivesChangeNothing()
{
    QVERIFY(scratch.isValid());
    const QString file = media + u"/notes.txt"_s;
    QVERIFY(touch(file));
    QVERIFY(touch(scratch.filePath(u"source.txt"_s)));
    const QString drive = media + u"/CARD"_s;
    QVERIFY(QDir().mkpath(drive));

    DriveList list;
    const QList<Drive> before = list.drives();
    QSignalSpy changed(&list, &DriveList::changed);
    QVERIFY(run(u"mount"_s, {u"--bind"_s, scratch.filePath(u"source.txt"_s), file}));
    mounted << file;
    // This hides source.txt, so the file has to be bound before; the bind mount keeps working.
    QVERIFY(mountTmpfs(scratch.path()));
    mounted << scratch.path();
    // A name that is not UTF-8 cannot be passed as a QString, so the shell spells it.
    const QString latin1Name = u"\"$1/lat$(printf '\\351')in\""_s;
    // The argument after the script becomes $0 and media becomes $1. Octal 351 is the single byte
    // 0xE9, which is not valid UTF-8 before "in".
    QVERIFY(run(u"sh"_s,
        {u"-c"_s, u"mkdir "_s + latin1Name + u" && mount -t tmpfs tarnwick "_s + latin1Name,
            u"sh"_s, media}));
    // The table changed; one pass of the event loop lets the list see it.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(list.drives(), before);

    // A real drive now brings exactly one signal, which shows that the list was still watching
    // while it kept quiet.
    QVERIFY(mountTmpfs(drive));
    mounted << drive;
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(list.drives().size(), before.size() + 1);
    QVERIFY(!driveAt(list, drive).isEmpty());
    QCOMPARE(driveAt(list, file), QString());
    // Unmounted by hand, because the QStringList that cleanup() works from can't hold this name.
    QVERIFY(run(u"sh"_s, {u"-c"_s, u"umount "_s + latin1Name, u"sh"_s, media}));
}

void TestMediaDrives::workingDirectoryOnMedium()
{
    const QString mountPoint = media + u"/WORK"_s;
    QVERIFY(QDir().mkpath(mountPoint));
    QVERIFY(mountTmpfs(mountPoint));
    mounted << mountPoint;
    QVERIFY(QDir(mountPoint).mkpath(u"sub/dir"_s));
    QVERIFY(QDir::setCurrent(mountPoint + u"/sub/dir"_s));

    // Built while the working directory is two folders below the mount point, so current() has to
    // find the drive that contains it.
    DriveList list;
    QCOMPARE(list.current().mountPoint, mountPoint);
    // The same list must follow the move: media itself is no drive's mount point here, so
    // current() falls back to c.
    QVERIFY(QDir::setCurrent(media));
    QCOMPARE(list.current().letter, QLatin1Char('c'));
}

QTEST_GUILESS_MAIN(TestMediaDrives)
#include "tst_mediadrives.moc"
