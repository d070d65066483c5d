#include "FakeFields.h"
#include "FakeHost.h"
#include "TestFiles.h"
#include "editor/Editor.h"
#include "host/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Caption = u"Autorun.inf removing"_s;
const QString ReallyDelete = u"Do you really want to delete autorun.inf of drive C: ?"_s;

QString iconQuestion(const QString &icon)
{
    return u"Do you want to delete icon '%1' also?"_s.arg(icon);
}

QStringList asked(const FakeHost &host)
{
    QStringList messages;
    for (const FakeHost::Question &question : host.questions) {
        if (question.caption != Caption)
            return {u"caption: "_s + question.caption};
        messages << question.message;
    }
    return messages;
}

// A medium that refuses to delete the icon copy.
class RefusingHost : public FakeHost
{
public:
    void deleteFile(const QString &path) override
    {
        if (path.contains(u"autorunc.ico"_s, Qt::CaseInsensitive))
            throw host::Failure(u"Operation not permitted"_s);
        FakeHost::deleteFile(path);
    }
};

// The user has cleared "Enable autorun.inf" on drive c: [x] showing `icon`.
void clearedWith(FakeFields &fields, const QString &icon)
{
    fields.setIcon(icon);
    fields.setEnabledAll(0);
    fields.changes = {};
}

} // namespace

class TestRemoveAutorun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletesBothFilesAfterTwoYes();
    void keepsAForeignIcon();
    void endsSilentlyWithoutAutorunFile();
    void noChangesNothing();
    void asksAgainAfterAFailedIconDeletion();
    void failedIconDeletionAfterAFailureIsReported();
    void iconQuestionOnlyForTheDrivesOwnIcon_data();
    void iconQuestionOnlyForTheDrivesOwnIcon();
    void neverTheMediumThatTookTheLetter_data();
    void neverTheMediumThatTookTheLetter();
};

void TestRemoveAutorun::deletesBothFilesAfterTwoYes()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nicon=autorunc.ico\r\n");
    host.writeFile(u'c', u"Autorunc.ico"_s, "icon");
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    QCOMPARE(fields.icon(), u"c:\\autorunc.ico"_s);
    clearedWith(fields, fields.icon());
    host.answerQuestion(true);
    host.answerQuestion(true);

    editor.Commit();

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(u"c:\\autorunc.ico"_s)}));
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(!host.exists(u'c', u"Autorunc.ico"_s));
    QVERIFY(host.messages.isEmpty());
    QCOMPARE(fields.changes, 0);
}

void TestRemoveAutorun::keepsAForeignIcon()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.addDrive(u'd');
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
    host.writeFile(u'd', u"art/disk.ico"_s, "icon");
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"d:\\art\\disk.ico"_s);
    host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QCOMPARE(asked(host), QStringList {ReallyDelete});
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(host.exists(u'd', u"art/disk.ico"_s));
}

void TestRemoveAutorun::endsSilentlyWithoutAutorunFile()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields fields(u"c: [x]"_s);
    editor::Editor editor(fields, host);
    editor.LoadDrive();
    host.answerQuestion(true);

    editor.Commit();

    QCOMPARE(asked(host), QStringList {ReallyDelete});
    QVERIFY(host.messages.isEmpty());
}

void TestRemoveAutorun::noChangesNothing()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
    host.writeFile(u'c', u"autorunc.ico"_s, "icon");
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"c:\\autorunc.ico"_s);
    host.answerQuestion(false);

    editor::Editor(fields, host).Commit();

    QCOMPARE(asked(host), QStringList {ReallyDelete});
    QVERIFY(host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(host.exists(u'c', u"autorunc.ico"_s));
}

void TestRemoveAutorun::asksAgainAfterAFailedIconDeletion()
{
    RefusingHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
    host.writeFile(u'c', u"Autorunc.ico"_s, "icon");
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"c:\\autorunc.ico"_s);
    host.answerQuestion(true);
    host.answerQuestion(true);
    host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    const QString again = iconQuestion(u"c:\\autorunc.ico"_s);
    QCOMPARE(asked(host), (QStringList {ReallyDelete, again, again}));
    QCOMPARE(host.messages,
        QStringList {u"You can't delete c:\\autorunc.ico\r\nReason: Operation not permitted"_s});
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(host.exists(u'c', u"Autorunc.ico"_s));
}

void TestRemoveAutorun::failedIconDeletionAfterAFailureIsReported()
{
    RefusingHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"Autorunc.ico"_s, "icon");
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"c:\\autorunc.ico"_s);
    host.answerQuestion(true);
    host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(u"c:\\autorunc.ico"_s)}));
    QCOMPARE(host.messages,
        QStringList {u"You can't delete c:\\autorunc.ico\r\nReason: Operation not permitted"_s});
}

void TestRemoveAutorun::iconQuestionOnlyForTheDrivesOwnIcon_data()
{
    QTest::addColumn<QString>("icon");
    // The file on c: that the icon names, and where it leads when it is a link.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<bool>("questioned");
    QTest::newRow("the copy, spelled otherwise")
        << u"C:\\AUTORUNC.ICO"_s << u"Autorunc.ico"_s << QString() << true;
    QTest::newRow("in a folder named autorun")
        << u"c:\\autorun\\x.ico"_s << u"autorun/x.ico"_s << QString() << true;
    QTest::newRow("out of the autorun folder through ..")
        << u"c:\\autorun\\..\\DCIM\\Photo.jpg"_s << u"DCIM/Photo.jpg"_s << QString() << false;
    QTest::newRow("above the root through ..")
        << u"c:\\autorun\\..\\..\\x"_s << u"x"_s << QString() << false;
#ifdef Q_OS_UNIX
    // On Windows, QFile::link() makes a shortcut, which is no link to the file system.
    QTest::newRow("a link named like the copy, leading to a photo")
        << u"c:\\autorunc.ico"_s << u"Autorunc.ico"_s << u"DCIM/Photo.jpg"_s << false;
#endif
    QTest::newRow("no such file") << u"c:\\autorunc.ico"_s << QString() << QString() << false;
}

// The question is asked, and the file deleted, only when the file the icon really names on the
// drive is the drive's own icon too.
void TestRemoveAutorun::iconQuestionOnlyForTheDrivesOwnIcon()
{
    QFETCH(QString, icon);
    QFETCH(QString, file);
    QFETCH(QString, linkTarget);
    QFETCH(bool, questioned);
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
    host.writeFile(u'c', u"autorun/readme.txt"_s, "a folder named autorun");
    host.writeFile(u'c', u"DCIM/Photo.jpg"_s, "photo");
    if (!linkTarget.isEmpty())
        QVERIFY(QFile::link(linkTarget, host.root(u'c') + u'/' + file));
    else if (!file.isEmpty())
        host.writeFile(u'c', file, "file");
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, icon);
    host.answerQuestion(true);
    if (questioned)
        host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QStringList expected {ReallyDelete};
    if (questioned)
        expected << iconQuestion(icon);
    QCOMPARE(asked(host), expected);
    QCOMPARE(host.messages, QStringList());
    if (!file.isEmpty())
        QCOMPARE(QFileInfo(host.root(u'c') + u'/' + file).exists(), !questioned);
    QVERIFY(host.exists(u'c', u"DCIM/Photo.jpg"_s));
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
}

namespace {

// A host whose drive c: is pulled while the user reads question number `swapAt`, and another
// medium, in `otherMedium`, is given its letter.
class SwappingHost : public FakeHost
{
public:
    bool question(const QString &message, const QString &caption) override
    {
        if (questions.size() + 1 == swapAt) {
            removeDrive(u'c');
            addDrive(u'c', u"B"_s, otherMedium);
        }
        return FakeHost::question(message, caption);
    }

    int swapAt = 0;
    QString otherMedium;
};

} // namespace

void TestRemoveAutorun::neverTheMediumThatTookTheLetter_data()
{
    QTest::addColumn<int>("swapAt");
    QTest::addColumn<QStringList>("keptOnTheFirst");

    QTest::newRow("during the autorun.inf question")
        << 1 << QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s};
    QTest::newRow("during the icon question") << 2 << QStringList {u"Autorunc.ico"_s};
}

// Yes deletes on the medium the question was about: once another one holds the letter, the
// operation stops there, and the other medium keeps its files.
void TestRemoveAutorun::neverTheMediumThatTookTheLetter()
{
    QFETCH(int, swapAt);
    QFETCH(QStringList, keptOnTheFirst);
    QTemporaryDir other;
    QVERIFY(other.isValid());
    SwappingHost host;
    host.swapAt = swapAt;
    host.otherMedium = other.path();
    const QString first = host.addDrive(u'c', u"x"_s);
    const QByteArray autorun = "[autorun]\r\nicon=autorunc.ico\r\n";
    for (const QString &folder : {first, other.path()}) {
        QVERIFY(testfiles::writeBytes(folder + u"/autorun.inf"_s, autorun));
        QVERIFY(testfiles::writeBytes(folder + u"/Autorunc.ico"_s, "icon"));
    }
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"c:\\autorunc.ico"_s);
    for (int answer = 0; answer < swapAt; ++answer)
        host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QCOMPARE(host.questions.size(), swapAt);
    QCOMPARE(host.messages, QStringList());
    QCOMPARE(
        testfiles::entriesOf(other.path()), (QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s}));
    QCOMPARE(testfiles::entriesOf(first), keptOnTheFirst);
}

QTEST_GUILESS_MAIN(TestRemoveAutorun)
#include "tst_removeautorun.moc"
