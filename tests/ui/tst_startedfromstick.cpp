#include "TestFiles.h"
#include "TestWindows.h"
#include "host/QtHost.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Longer than the program takes to start and load on the busiest machine.
constexpr int Generous = 30000; // ms

const QByteArray StickAutorun = "[autorun]\r\nopen=stick.exe\r\nicon=sub\\stick.ico\r\n";

// The command's output when it fails ("target is busy"), else empty.
QString commandFailure(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished())
        return program + u" did not finish"_s;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

QString mountTmpfs(const QString &mountPoint)
{
    if (!QDir().mkpath(mountPoint))
        return u"cannot make "_s + mountPoint;
    return commandFailure(
        u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tarnwick"_s, mountPoint});
}

// Without the lazy option: it fails while anything of the program's holds the medium.
QString unmount(const QString &mountPoint)
{
    return commandFailure(u"umount"_s, {mountPoint});
}

} // namespace

// Tarnwick started from a folder of a stick opens that stick and keeps nothing on it: the
// stick unmounts while the window runs, once it has loaded the stick, browsed on it or saved
// to it. Mounts for real, so it runs only inside the private mount namespace of
// tests/media/started_from_stick.sh; TARNWICK_MEDIA names the folder (standing for /media)
// to mount the sticks under.
class TestStartedFromStick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensTheStick();
    void stickUnmountsWhileRunning_data();
    void stickUnmountsWhileRunning();
    void pulledDriveGoesBackToTheStick();
    void programLeavesTheStick();

private:
    // The entry of the drive mounted at `mountPoint`, as the window lists it.
    QString entryAt(const QString &mountPoint) const;
    // Starts the program as main() does, in `folder`.
    void startIn(const QString &folder);

    QString stick;
    QString other;
    QStringList mounted;
    std::unique_ptr<host::QtHost> system;
    std::unique_ptr<ui::MainWindow> window;
};

void TestStartedFromStick::init()
{
    const QString media = qEnvironmentVariable("TARNWICK_MEDIA");
    if (media.isEmpty())
        QSKIP("needs real mounts in a private mount namespace: run "
              "tests/media/started_from_stick.sh");
    stick = media + u"/STICK"_s;
    other = media + u"/OTHER"_s;
    for (const QString &mountPoint : {stick, other}) {
        QCOMPARE(mountTmpfs(mountPoint), QString());
        mounted << mountPoint;
    }
    QVERIFY(QDir(stick).mkpath(u"sub"_s));
    QVERIFY(testfiles::writeBytes(stick + u"/autorun.inf"_s, StickAutorun));
    QVERIFY(testfiles::writeBytes(stick + u"/sub/stick.ico"_s, testfiles::pictureBytes(Qt::red)));
}

void TestStartedFromStick::cleanup()
{
    window.reset();
    system.reset();
    QDir::setCurrent(u"/"_s);
    // A medium that did not unmount has failed its test already.
    while (!mounted.isEmpty())
        commandFailure(u"umount"_s, {u"-l"_s, mounted.takeLast()});
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

QString TestStartedFromStick::entryAt(const QString &mountPoint) const
{
    for (const QString &entry : system->driveEntries()) {
        if (system->medium(entry)->mountPoint == mountPoint)
            return entry;
    }
    return {};
}

void TestStartedFromStick::startIn(const QString &folder)
{
    QVERIFY(QDir::setCurrent(folder));
    system = std::make_unique<host::QtHost>();
    window = std::make_unique<ui::MainWindow>(*system);
    window->start();
}

void TestStartedFromStick::opensTheStick()
{
    startIn(stick + u"/sub"_s);
    QCOMPARE(window->drive(), entryAt(stick));
    QCOMPARE(window->run(), u"stick.exe"_s);
    QCOMPARE(QDir::currentPath(), u"/"_s);
}

void TestStartedFromStick::stickUnmountsWhileRunning_data()
{
    QTest::addColumn<QString>("after");

    QTest::newRow("started") << u"started"_s;
    QTest::newRow("browsed for an icon on it") << u"browsed"_s;
    QTest::newRow("saved to it") << u"saved"_s;
}

void TestStartedFromStick::stickUnmountsWhileRunning()
{
    QFETCH(QString, after);
    startIn(stick + u"/sub"_s);
    QCOMPARE(window->drive(), entryAt(stick));
    if (after == u"browsed"_s) {
        const testwindows::NextModal chooses([&](QWidget &box) {
            auto *dialog = qobject_cast<QFileDialog *>(&box);
            QVERIFY2(dialog, "the modal window is not the Open dialog");
            QTRY_COMPARE(dialog->directory().absolutePath(), stick + u"/sub"_s);
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            QVERIFY(name);
            name->setText(u"stick.ico"_s);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(window->findChild<QPushButton *>(u"BIcon"_s), Qt::LeftButton);
        QCOMPARE(window->icon(), entryAt(stick).left(2) + u"\\sub\\stick.ico"_s);
    } else if (after == u"saved"_s) {
        window->setRun(u"new.exe"_s);
        // The tick has taken the new text in.
        QTRY_VERIFY(window->findChild<QCheckBox *>(u"EnabledRun"_s)->isChecked());
        QTest::mouseClick(window->findChild<QPushButton *>(u"OK"_s), Qt::LeftButton);
        QVERIFY(testfiles::readBytes(stick + u"/autorun.inf"_s).contains("OPEN=new.exe"));
    }

    QCOMPARE(unmount(stick), QString());
    mounted.removeOne(stick);
    // The window goes on: the drive it had went, so it shows c:.
    QTRY_COMPARE(window->drive(), u"c:"_s);
}

// A drive that goes while selected leaves the list on the drive the program was started in.
void TestStartedFromStick::pulledDriveGoesBackToTheStick()
{
    startIn(stick);
    const QString stickEntry = window->drive();
    QCOMPARE(stickEntry, entryAt(stick));
    auto *list = window->findChild<QComboBox *>(u"Drive"_s);
    list->setCurrentIndex(list->findText(entryAt(other)));
    QCOMPARE(window->drive(), entryAt(other));

    QCOMPARE(unmount(other), QString());
    mounted.removeOne(other);
    QTRY_COMPARE(window->drive(), stickEntry);
    QCOMPARE(window->run(), u"stick.exe"_s);
}

// The program itself, started in a folder of the stick: once it has moved its working folder
// off the stick, and its first load of the stick is done, the stick unmounts.
void TestStartedFromStick::programLeavesTheStick()
{
    const QString program = qEnvironmentVariable("TARNWICK_PROGRAM");
    QVERIFY2(!program.isEmpty(), "TARNWICK_PROGRAM names no program");
    QProcess tarnwick;
    tarnwick.setProcessChannelMode(QProcess::ForwardedChannels);
    tarnwick.setWorkingDirectory(stick + u"/sub"_s);
    tarnwick.start(program, QStringList());
    QVERIFY(tarnwick.waitForStarted());
    const auto end = qScopeGuard([&] {
        tarnwick.kill();
        tarnwick.waitForFinished();
    });
    const QString workingFolder = u"/proc/%1/cwd"_s.arg(tarnwick.processId());
    QTRY_COMPARE_WITH_TIMEOUT(QFile::symLinkTarget(workingFolder), u"/"_s, Generous);

    // Its first load may still be reading the stick: tried until the stick unmounts.
    QString refusal = u"not tried"_s;
    const auto unmounted = [&] {
        if (!refusal.isEmpty())
            refusal = unmount(stick);
        return refusal.isEmpty();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(unmounted(), qPrintable(refusal), Generous);
    mounted.removeOne(stick);
    QCOMPARE(tarnwick.state(), QProcess::Running);
}

QTEST_MAIN(TestStartedFromStick)
#include "tst_startedfromstick.moc"
