#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CallFault = host::FileFaults::CallFault;

namespace {

// Long enough for any call meant to answer; a held call is given up on after Short.
constexpr auto Generous = 30s;
constexpr auto Short = 20ms;

const QByteArray OldAutorun = "[autorun]\r\nopen=old.exe\r\nicon=Autorunc.ico\r\n";
const QByteArray OldIcon = "old icon";
const QByteArray NewAutorun = "[autorun]\r\nOPEN=new.exe\r\nICON=Autorunc.ico\r\n";

// Answers Yes to every question: which ones come depends on where the fault struck.
class SweptHost : public FakeHost
{
public:
    SweptHost()
    {
        addDrive(u'c', u"x"_s);
        addDrive(u'd');
        writeFile(u'd', u"art/disk.png"_s, testfiles::pictureBytes(Qt::red));
        writeFile(u'c', u"autorun.inf"_s, OldAutorun);
        writeFile(u'c', u"Autorunc.ico"_s, OldIcon);
    }

    bool question(const QString &, const QString &) override { return true; }

    // Whether both drives answer again: every held call and what was queued behind it done.
    bool answering()
    {
        for (const QString &path : {u"c:\\autorun.inf"_s, u"d:\\art\\disk.png"_s}) {
            if (testfiles::failureOf([&] { openForReading(path); })
                == QString::fromLatin1(host::DriveDoesNotAnswer))
                return false;
        }
        return true;
    }

    QByteArray fileOnC(const QString &name) const
    {
        return exists(u'c', name) ? readFile(u'c', name) : "<missing>"_ba;
    }

    // Our temporary files left on c:.
    QStringList temporaryFiles() const
    {
        return QDir(root(u'c')).entryList({u".*.tarnwick-*"_s}, QDir::Files | QDir::Hidden);
    }
};

enum class Operation { Load, SaveWithIconCopy, Removal };

void run(Operation operation, SweptHost &host)
{
    FakeFields fields(u"c: [x]"_s);
    editor::Editor autorun(fields, host);
    switch (operation) {
    case Operation::Load:
        autorun.LoadDrive();
        break;
    case Operation::SaveWithIconCopy:
        fields.setEnabledAll(1);
        fields.typeRun(u"new.exe"_s);
        fields.typeIcon(u"d:\\art\\disk.png"_s);
        fields.setEnabledRun(1);
        fields.setEnabledIcon(1);
        fields.setCopyIcon(1);
        autorun.SaveAutorun();
        break;
    case Operation::Removal:
        fields.setEnabledAll(0);
        fields.setIcon(u"c:\\Autorunc.ico"_s);
        autorun.RemoveAutorun();
        break;
    }
}

// How many calls the operation makes on the platform seam when nothing fails.
int callsOf(Operation operation)
{
    SweptHost host;
    host.fileFaults().failCall(0, CallFault::Error);
    run(operation, host);
    return host.fileFaults().calls();
}

bool saveFailed(const SweptHost &host)
{
    return std::any_of(host.messages.cbegin(), host.messages.cend(),
        [](const QString &message) { return message.startsWith(u"You can't save"_s); });
}

} // namespace

// Each call on the platform seam failing in turn, during a load, a save with an icon copy and a
// removal: with an error, as not answering, and as answering only after it was given up on.
// Whatever happens, the program goes on, and the medium ends as the window told.
class TestFaultSweep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void eachCallFailing_data();
    void eachCallFailing();
};

void TestFaultSweep::cleanup()
{
    host::setAnswerTime(5s);
}

void TestFaultSweep::eachCallFailing_data()
{
    QTest::addColumn<int>("operationIndex");
    QTest::addColumn<int>("faultIndex");
    QTest::addColumn<int>("nth");

    host::setAnswerTime(Generous);
    const QList<std::pair<const char *, Operation>> operations = {
        {"load", Operation::Load},
        {"save", Operation::SaveWithIconCopy},
        {"removal", Operation::Removal},
    };
    const QList<std::pair<const char *, CallFault>> faults = {
        {"EIO", CallFault::Error},
        {"not answering", CallFault::NotAnswering},
        {"late", CallFault::Late},
    };
    for (const auto &[operationName, operation] : operations) {
        const int calls = callsOf(operation);
        QVERIFY(calls > 3);
        for (const auto &[faultName, fault] : faults) {
            for (int nth = 1; nth <= calls; ++nth) {
                QTest::addRow("%s, call %d %s", operationName, nth, faultName)
                    << int(operation) << int(fault) << nth;
            }
        }
    }
}

void TestFaultSweep::eachCallFailing()
{
    QFETCH(int, operationIndex);
    QFETCH(int, faultIndex);
    QFETCH(int, nth);
    const auto operation = Operation(operationIndex);
    const auto fault = CallFault(faultIndex);
    SweptHost host;
    host::setAnswerTime(fault == CallFault::Error ? Generous : Short);
    host.fileFaults().failCall(nth, fault);

    run(operation, host);

    host::setAnswerTime(Generous);
    host.fileFaults().letGo();
    // The worker catches up within moments; a poll this fine keeps the sweep short.
    for (QDeadlineTimer patience(Generous); !host.answering() && !patience.hasExpired();)
        QThread::msleep(1);
    QVERIFY(host.answering());
    const QByteArray autorun = host.fileOnC(u"autorun.inf"_s);
    const QByteArray icon = host.fileOnC(u"Autorunc.ico"_s);
    switch (operation) {
    case Operation::Load:
        QCOMPARE(autorun, OldAutorun);
        QCOMPARE(icon, OldIcon);
        break;
    case Operation::SaveWithIconCopy:
        if (saveFailed(host)) {
            QCOMPARE(autorun, OldAutorun);
            QCOMPARE(icon, OldIcon);
        } else {
            QCOMPARE(autorun, NewAutorun);
            QCOMPARE(icon, testfiles::pictureBytes(Qt::red));
        }
        break;
    case Operation::Removal:
        QVERIFY2(autorun == OldAutorun || autorun == "<missing>", autorun.constData());
        QVERIFY2(icon == OldIcon || icon == "<missing>", icon.constData());
        break;
    }

    // The program goes on: the next save succeeds, and clears what the last one left.
    host.fileFaults().failCall(0, CallFault::Error);
    host.messages.clear();
    run(Operation::SaveWithIconCopy, host);
    QCOMPARE(host.messages, QStringList());
    QCOMPARE(host.fileOnC(u"autorun.inf"_s), NewAutorun);
    QCOMPARE(host.temporaryFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestFaultSweep)
#include "tst_faultsweep.moc"
