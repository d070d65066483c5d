#include "FakeHost.h"
#include "TestFiles.h"
#include "TestWindows.h"
#include "host/QtHost.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Longer than any call of these tests that is meant to answer takes on the busiest machine,
// and shorter than the medium holds a call the test forgets to let go.
constexpr auto Generous = 30s;
// A held call is given up on after this, within an operation whose other calls answer at
// once; the tests never measure it.
constexpr auto Short = 1s;

const QByteArray OldAutorun = "[autorun]\r\nopen=old.exe\r\n";
const QByteArray ClosingNote = "closing while the medium does not answer";
const QByteArray EndedNote = "ended";

// The medium that tests/media/stalled_medium.sh mounts (staller.py), the folder it passes its
// calls through to, and the commands that hold its calls.
class StallingMedium
{
public:
    StallingMedium()
        : mountPoint(qEnvironmentVariable("TARNWICK_STALL_MEDIUM"))
        , folder(qEnvironmentVariable("TARNWICK_STALL_FOLDER"))
        , control(qEnvironmentVariable("TARNWICK_STALL_CONTROL"))
    { }

    bool isThere() const { return !mountPoint.isEmpty() && QDir(control).exists(); }

    // Holds every call of `operation` (a FUSE operation: read, write, unlink) on a file named
    // `name` (a pattern) until letGo().
    void hold(const QString &operation, const QString &name) const
    {
        testfiles::writeBytes(control + u"/stall"_s, (operation + u' ' + name).toUtf8());
    }
    void letGo() const { QFile::remove(control + u"/stall"_s); }
    // Whether a held call has not yet returned.
    bool holding() const { return QFile::exists(control + u"/stalled"_s); }
    // How many calls have reached the medium; of one operation (a FUSE operation), when given.
    qsizetype calls(const QByteArray &operation = {}) const
    {
        const QList<QByteArray> lines = testfiles::readBytes(control + u"/calls"_s).split('\n');
        return std::count_if(lines.cbegin(), lines.cend(),
            [&](const QByteArray &line) { return !line.isEmpty() && line.startsWith(operation); });
    }

    // The medium's files, seen beside the medium.
    QStringList files() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QByteArray file(const QString &name) const
    {
        return testfiles::readBytes(folder + u'/' + name);
    }
    // No files, and no calls so far.
    void empty() const
    {
        for (const QString &name : files())
            QFile::remove(folder + u'/' + name);
        QFile::remove(control + u"/calls"_s);
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        testfiles::writeBytes(folder + u'/' + name, bytes);
    }

    QString mountPoint;
    QString folder;
    QString control;
};

template<typename Widget = QWidget> Widget *control(const QWidget &window, const QString &name)
{
    auto *widget = window.findChild<Widget *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// Runs `check` every few milliseconds while `act` runs: from the event loop of a wait, if the
// window waits in one.
void whileActing(const std::function<void()> &act, const std::function<void()> &check)
{
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, check);
    probe.start(10);
    act();
}

enum class Operation { Load, Save, Removal };

} // namespace

// A medium that does not answer: the window goes on, takes no input but closing, and each
// operation fails as not ready, while other drives work as usual. Run by
// tests/media/stalled_medium.sh, which mounts the medium.
class TestStalledMedium : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowGoesOnWhileACallIsHeld_data();
    void windowGoesOnWhileACallIsHeld();
    void inputWaitsWhileACallIsHeld();
    void operationGoesNotReady_data();
    void operationGoesNotReady();
    void otherDrivesWorkMeanwhile();
    void stuckDriveFailsAtOnce();
    void startUpShowsTheWindowWhileItsDriveWaits();
    void startUpDriveGoesNotReady();
    void closingWhileASaveWaitsLeavesTheOldFile();
    void closingEndsTheProgramWhileACallIsHeld_data();
    void closingEndsTheProgramWhileACallIsHeld();

private:
    // Gets `operation` of drive e: under way (its drive loaded before, its fields set), with
    // its call held, and runs it, each call of it given `answerTime`.
    void act(Operation operation, std::chrono::milliseconds answerTime = Generous);
    void pick(QChar letter);
    // Once the medium has let its held call go: whether it answers again.
    bool answersAgain();

    StallingMedium medium;
    std::unique_ptr<FakeHost> system;
    std::unique_ptr<ui::MainWindow> window;
};

void TestStalledMedium::init()
{
    host::setAnswerTime(Generous);
    medium.letGo();
    QTRY_VERIFY(!medium.holding());
    medium.empty();
    medium.write(u"autorun.inf"_s, OldAutorun);
    system = std::make_unique<FakeHost>();
    system->addDrive(u'c');
    system->addDrive(u'e', u"STALL"_s, medium.mountPoint);
    system->addDrive(u'f', u"OTHER"_s);
    system->writeFile(u'f', u"autorun.inf"_s, "[autorun]\r\nopen=f.exe\r\n");
    window = std::make_unique<ui::MainWindow>(*system);
}

void TestStalledMedium::cleanup()
{
    medium.letGo();
    window.reset();
    system.reset();
    host::setAnswerTime(5s);
    QTRY_VERIFY(!medium.holding());
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestStalledMedium::pick(QChar letter)
{
    auto *list = control<QComboBox>(*window, u"Drive"_s);
    for (int index = 0; index < list->count(); ++index) {
        if (list->itemText(index).startsWith(letter))
            list->setCurrentIndex(index);
    }
}

void TestStalledMedium::act(Operation operation, std::chrono::milliseconds answerTime)
{
    auto *ok = control<QPushButton>(*window, u"OK"_s);
    switch (operation) {
    case Operation::Load:
        medium.hold(u"read"_s, u"autorun.inf"_s);
        break;
    case Operation::Save:
        pick(u'e');
        window->setRun(u"new.exe"_s);
        window->setEnabledRun(1);
        medium.hold(u"write"_s, u".autorun.inf.*"_s);
        break;
    case Operation::Removal:
        pick(u'e');
        control<QCheckBox>(*window, u"EnabledAll"_s)->setChecked(false);
        system->answerQuestion(true);
        medium.hold(u"unlink"_s, u"autorun.inf"_s);
        break;
    }
    host::setAnswerTime(answerTime);
    if (operation == Operation::Load)
        pick(u'e');
    else
        QTest::mouseClick(ok, Qt::LeftButton);
    host::setAnswerTime(Generous);
}

bool TestStalledMedium::answersAgain()
{
    return testfiles::failureOf([&] { system->findFile(u"e:\\autorun.inf"_s); })
        == u"<no failure>"_s;
}

void TestStalledMedium::windowGoesOnWhileACallIsHeld_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("autorun"); // once the held call has come back

    QTest::newRow("load") << Operation::Load << OldAutorun;
    QTest::newRow("save") << Operation::Save << QByteArray("[autorun]\r\nOPEN=new.exe\r\n");
    QTest::newRow("removal") << Operation::Removal << QByteArray("<unreadable>");
}

// A posted event is handled while the call is held, and the busy cursor shows; a call that
// comes back within its time completes the operation as usual.
void TestStalledMedium::windowGoesOnWhileACallIsHeld()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, autorun);
    window->start();
    bool posted = false;
    bool handledWhileHeld = false;
    bool busyCursorWhileHeld = false;

    whileActing([&] { act(operation); },
        [&] {
            if (!medium.holding())
                return;
            if (!std::exchange(posted, true)) {
                QMetaObject::invokeMethod(
                    window.get(), [&] { handledWhileHeld = medium.holding(); },
                    Qt::QueuedConnection);
                return;
            }
            const QCursor *cursor = QGuiApplication::overrideCursor();
            if (handledWhileHeld && cursor && cursor->shape() == Qt::WaitCursor) {
                busyCursorWhileHeld = true;
                medium.letGo();
            }
        });

    QVERIFY(handledWhileHeld);
    QVERIFY(busyCursorWhileHeld);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(system->messages, QStringList());
    QCOMPARE(medium.file(u"autorun.inf"_s), autorun);
}

// Clicks and keys that would start a second operation are refused while the call is held, the
// tick is left out, and a drive list change waits until the operation has ended.
void TestStalledMedium::inputWaitsWhileACallIsHeld()
{
    window->start();
    QStringList entriesWhileHeld;
    QString runLabelWhileHeld;
    bool tried = false;

    whileActing([&] { act(Operation::Save); },
        [&] {
            if (!medium.holding() || std::exchange(tried, true))
                return;
            QTest::mouseClick(control(*window, u"OK"_s), Qt::LeftButton);
            QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::AltModifier);
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
            window->setRun({});
            QMetaObject::invokeMethod(window->findChild<QTimer *>(u"Checker"_s), "timeout");
            runLabelWhileHeld = control<QLabel>(*window, u"ERun"_s)->text();
            system->addDrive(u'g', u"LATE"_s);
            const auto *list = control<QComboBox>(*window, u"Drive"_s);
            for (int index = 0; index < list->count(); ++index)
                entriesWhileHeld << list->itemText(index);
            medium.letGo();
        });

    QVERIFY(tried);
    QCOMPARE(medium.calls("create"), 1);
    QCOMPARE(system->messages, QStringList());
    QCOMPARE(medium.file(u"autorun.inf"_s), "[autorun]\r\nOPEN=new.exe\r\n");
    QCOMPARE(runLabelWhileHeld, u"Enabled"_s);
    QCOMPARE(entriesWhileHeld, QStringList({u"c:"_s, u"e: [STALL]"_s, u"f: [OTHER]"_s}));
    QVERIFY(control<QComboBox>(*window, u"Drive"_s)->findText(u"g: [LATE]"_s) >= 0);
    QVERIFY(window->isVisible());
}

void TestStalledMedium::operationGoesNotReady_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("enabledAll");

    QTest::newRow("load: no autorun.inf in use") << Operation::Load << QStringList() << 0 << false;
    QTest::newRow("save: the reason, old files intact")
        << Operation::Save
        << QStringList {u"You can't save to e: [STALL]\r\nReason: The drive does not answer"_s} << 0
        << true;
    QTest::newRow("removal: the reason, told as a refusal")
        << Operation::Removal
        << QStringList {u"You can't delete e:\\autorun.inf\r\nReason: The drive does not answer"_s}
        << 1 << false;
}

void TestStalledMedium::operationGoesNotReady()
{
    QFETCH(Operation, operation);
    QFETCH(QStringList, messages);
    QFETCH(int, questions);
    QFETCH(bool, enabledAll);
    window->start();

    act(operation, Short);
    QVERIFY(medium.holding());
    QCOMPARE(system->messages, messages);
    QCOMPARE(system->questions.size(), questions);
    QCOMPARE(window->enabledAll(), enabledAll ? 1 : 0);
    QCOMPARE(control(*window, u"NotEnabled"_s)->isVisible(), !enabledAll);

    // What the failure path left on the medium is done once the held call is back: the old
    // file stays, no temporary file is left behind.
    medium.letGo();
    QTRY_VERIFY(answersAgain());
    if (operation == Operation::Save) {
        QCOMPARE(medium.files(), QStringList {u"autorun.inf"_s});
        QCOMPARE(medium.file(u"autorun.inf"_s), OldAutorun);
    }
}

void TestStalledMedium::otherDrivesWorkMeanwhile()
{
    window->start();
    act(Operation::Load, Short);
    QCOMPARE(window->enabledAll(), 0);

    pick(u'f');
    QCOMPARE(window->run(), u"f.exe"_s);
    window->setRun(u"g.exe"_s);
    window->setEnabledRun(1);
    QTest::mouseClick(control(*window, u"OK"_s), Qt::LeftButton);
    QCOMPARE(system->messages, QStringList());
    QCOMPARE(system->readFile(u'f', u"autorun.inf"_s), "[autorun]\r\nOPEN=g.exe\r\n");
    QVERIFY(medium.holding());
}

// However long a call may take, a drive whose call is held fails the next operation without
// a call reaching its medium.
void TestStalledMedium::stuckDriveFailsAtOnce()
{
    window->start();
    act(Operation::Load, Short);
    pick(u'f');
    const qsizetype calls = medium.calls();

    pick(u'e');
    QCOMPARE(window->enabledAll(), 0);
    QCOMPARE(window->windowTitle(), u"E: (Stall) - Tarnwick"_s);
    QCOMPARE(medium.calls(), calls);
    QVERIFY(medium.holding());
}

void TestStalledMedium::startUpShowsTheWindowWhileItsDriveWaits()
{
    window.reset();
    system->setCurrentDrive(u'e');
    window = std::make_unique<ui::MainWindow>(*system);
    medium.hold(u"read"_s, u"autorun.inf"_s);
    bool shownWhileHeld = false;

    whileActing([&] { window->start(); },
        [&] {
            if (medium.holding() && window->isVisible()) {
                shownWhileHeld = true;
                medium.letGo();
            }
        });

    QVERIFY(shownWhileHeld);
    QCOMPARE(window->run(), u"old.exe"_s);
}

void TestStalledMedium::startUpDriveGoesNotReady()
{
    window.reset();
    system->setCurrentDrive(u'e');
    window = std::make_unique<ui::MainWindow>(*system);
    host::setAnswerTime(Short);
    medium.hold(u"read"_s, u"autorun.inf"_s);

    window->start();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"E: (Stall) - Tarnwick"_s);
    QVERIFY(control(*window, u"NotEnabled"_s)->isVisible());
    QCOMPARE(system->messages, QStringList());
}

// The window is closed while the new autorun.inf is on its way in, and the program ends (the
// host goes) before the medium lets the call go: the file it put in place is put back before
// the program is gone, and nothing of the save stays.
void TestStalledMedium::closingWhileASaveWaitsLeavesTheOldFile()
{
    pick(u'e');
    window->setRun(u"new.exe"_s);
    window->setEnabledRun(1);
    medium.hold(u"rename"_s, u".autorun.inf.*"_s);
    bool closed = false;
    whileActing([&] { QTest::mouseClick(control(*window, u"OK"_s), Qt::LeftButton); },
        [&] {
            if (medium.holding() && !std::exchange(closed, true))
                window->reject();
        });
    QVERIFY(closed);
    QVERIFY(medium.holding());

    std::unique_ptr<QThread> later(QThread::create([&] {
        // The program is ending by then, waiting for the medium.
        QThread::msleep(200);
        medium.letGo();
    }));
    later->start();
    window.reset();
    system.reset();
    later->wait();
    QTRY_COMPARE(medium.files(), QStringList {u"autorun.inf"_s});
    QCOMPARE(medium.file(u"autorun.inf"_s), OldAutorun);
}

void TestStalledMedium::closingEndsTheProgramWhileACallIsHeld_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Esc") << u"Esc"_s;
    QTest::newRow("Alt+Q") << u"Alt+Q"_s;
    QTest::newRow("Quit") << u"Quit"_s;
    QTest::newRow("close box") << u"close box"_s;
}

// The program itself, with the real host, started in a folder of the medium: its first load
// is held, and closing the window ends it with the call still held. (The system then keeps the
// process until the medium has let the call go, as for every process a FUSE medium holds.)
void TestStalledMedium::closingEndsTheProgramWhileACallIsHeld()
{
    QFETCH(QString, how);
    medium.hold(u"read"_s, u"autorun.inf"_s);
    QProcess program;
    program.setWorkingDirectory(medium.mountPoint);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {u"--close-while-held"_s, how});
    QByteArray output;
    const auto ended = [&] {
        output += program.readAllStandardOutput();
        return output.contains(EndedNote);
    };

    QTRY_VERIFY_WITH_TIMEOUT(ended(), int(std::chrono::milliseconds(Generous).count()));
    QCOMPARE(output, ClosingNote + '\n' + EndedNote + '\n');
    QVERIFY(medium.holding());
    medium.letGo();
    QVERIFY(program.waitForFinished(int(std::chrono::milliseconds(Generous).count())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

namespace {

// The program as main() runs it, closed `how` once its window shows while its medium holds a
// call; it tells when it closes it, and when everything the program made has gone.
int closeWhileHeld(int argc, char **argv, const QString &how)
{
    int code = 0;
    {
        QApplication application(argc, argv);
        host::setAnswerTime(Generous);
        const StallingMedium medium;
        host::QtHost system;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QDialog *window = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == u"Main"_s)
                    window = qobject_cast<QDialog *>(widget);
            }
            if (!window || !window->isVisible() || !medium.holding())
                return;
            closer.stop();
            std::printf("%s\n", ClosingNote.constData());
            std::fflush(stdout);
            QWindow *handle = window->windowHandle();
            if (how == u"Esc"_s) {
                QTest::keyClick(handle, Qt::Key_Escape);
            } else if (how == u"Alt+Q"_s) {
                QTest::keyClick(handle, Qt::Key_Q, Qt::AltModifier);
            } else if (how == u"Quit"_s) {
                const QWidget *quit = control(*window, u"Quit"_s);
                QTest::mouseClick(
                    handle, Qt::LeftButton, {}, quit->mapTo(window, quit->rect().center()));
            } else {
                handle->close();
            }
        });
        closer.start(10);
        code = ui::runProgram(system);
    }
    std::printf("%s\n", EndedNote.constData());
    std::fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--close-while-held") == 0)
        return closeWhileHeld(1, argv, QString::fromLocal8Bit(argv[2]));
    if (!StallingMedium().isThere()) {
        std::printf("SKIP: needs the stalling medium: run tests/media/stalled_medium.sh\n");
        return 77;
    }
    QApplication application(argc, argv);
    TestStalledMedium test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stalledmedium.moc"
