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
    std::unique_ptr<host::FoundEntry> findFile(const QString &path) override
    {
        std::unique_ptr<host::FoundEntry> found = FakeHost::findFile(path);
        if (!path.contains(u"autorunc.ico"_s, Qt::CaseInsensitive))
            return found;
        return std::make_unique<Refused>(std::move(found));
    }

private:
    class Refused : public host::FoundEntry
    {
    public:
        explicit Refused(std::unique_ptr<host::FoundEntry> found)
            : found(std::move(found))
        { }
        QString drivePath() const override { return found->drivePath(); }
        void remove() override { throw host::Failure(u"Operation not permitted"_s); }

    private:
        std::unique_ptr<host::FoundEntry> found;
    };
};

// Drive c: [x] holding an autorun.inf.
void addAutorunDrive(FakeHost &host)
{
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
}

// The user clears "Enable autorun.inf" on drive c: [x] with `icon` in TIcon, presses OK and
// gives the questions `answers` in turn. How many times a field changed: removing changes none,
// so the window keeps showing the cleared box and the old texts.
int removeWith(FakeHost &host, const QString &icon, const QList<bool> &answers)
{
    FakeFields fields(u"c: [x]"_s);
    fields.setIcon(icon);
    fields.setEnabledAll(0);
    fields.changes = 0;
    for (const bool yes : answers)
        host.answerQuestion(yes);

    editor::Editor(fields, host).Commit();

    return fields.changes;
}

} // namespace

class TestRemoveAutorun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletesBothFilesAfterTwoYes();
    void keepsAForeignIcon();
    void endsSilentlyWithoutAutorunFile();
#ifdef Q_OS_UNIX
    // On Windows, QFile::link() makes a shortcut, which is no link to the file system.
    void keepsAnAutorunThatDoesNotOpen_data();
    void keepsAnAutorunThatDoesNotOpen();
#endif
    void noChangesNothing();
    void asksAgainAfterAFailedIconDeletion();
    void failedIconDeletionAfterAFailureIsReported();
    void iconQuestionOnlyForTheDrivesOwnIcon_data();
    void iconQuestionOnlyForTheDrivesOwnIcon();
    void asksAboutAMissingIcon();
#ifdef Q_OS_UNIX
    // Names that a case-sensitive medium tells apart. Wine, looking Windows names up among Unix
    // ones, folds more than Windows' own up-case tables do (the Kelvin sign as k, "ß" as "ss"),
    // so they cannot all be made there.
    void deletesOnlyTheFileAsked_data();
    void deletesOnlyTheFileAsked();
#endif
    void neverTheMediumThatTookTheLetter_data();
    void neverTheMediumThatTookTheLetter();
};

void TestRemoveAutorun::deletesBothFilesAfterTwoYes()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\nicon=autorunc.ico\r\n");
    host.writeFile(u'c', u"Autorunc.ico"_s, "icon");
    FakeFields loaded(u"c: [x]"_s);
    editor::Editor(loaded, host).LoadDrive();
    QCOMPARE(loaded.icon(), u"c:\\autorunc.ico"_s);

    QCOMPARE(removeWith(host, loaded.icon(), {true, true}), 0);

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(u"c:\\autorunc.ico"_s)}));
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(!host.exists(u'c', u"Autorunc.ico"_s));
    QVERIFY(host.messages.isEmpty());
}

void TestRemoveAutorun::keepsAForeignIcon()
{
    FakeHost host;
    addAutorunDrive(host);
    host.addDrive(u'd');
    host.writeFile(u'd', u"art/disk.ico"_s, "icon");

    QCOMPARE(removeWith(host, u"d:\\art\\disk.ico"_s, {true}), 0);

    QCOMPARE(asked(host), QStringList {ReallyDelete});
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(host.exists(u'd', u"art/disk.ico"_s));
}

void TestRemoveAutorun::endsSilentlyWithoutAutorunFile()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields loaded(u"c: [x]"_s);
    editor::Editor(loaded, host).LoadDrive();

    QCOMPARE(removeWith(host, loaded.icon(), {true}), 0);

    QCOMPARE(asked(host), QStringList {ReallyDelete});
    QVERIFY(host.messages.isEmpty());
}

#ifdef Q_OS_UNIX
void TestRemoveAutorun::keepsAnAutorunThatDoesNotOpen_data()
{
    // Where the link named autorun.inf leads; "<outside>" stands for a folder off the drive.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a dangling link, a missing file") << u"gone.inf"_s << QString();
    QTest::newRow("a link off the drive")
        << u"<outside>/autorun.inf"_s << u"The path leads outside the drive"_s;
}

// Only an autorun.inf that opens is deleted. One that does not takes the failure path, which
// leaves it as it is, says why unless it is missing, and goes on to the icon question.
void TestRemoveAutorun::keepsAnAutorunThatDoesNotOpen()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString outsideFile = outside.filePath(u"autorun.inf"_s);
    QVERIFY(testfiles::writeBytes(outsideFile, "[autorun]\r\n"));
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"Autorunc.ico"_s, "icon");
    const QString link = host.root(u'c') + u"/autorun.inf"_s;
    QVERIFY(QFile::link(target.replace(u"<outside>"_s, outside.path()), link));

    QCOMPARE(removeWith(host, u"c:\\autorunc.ico"_s, {true, true}), 0);

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(u"c:\\autorunc.ico"_s)}));
    QCOMPARE(host.messages,
        reason.isEmpty()
            ? QStringList()
            : QStringList {u"You can't delete c:\\autorun.inf\r\nReason: "_s + reason});
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(testfiles::readBytes(outsideFile), "[autorun]\r\n"_ba);
    QVERIFY(!host.exists(u'c', u"Autorunc.ico"_s));
}
#endif

void TestRemoveAutorun::noChangesNothing()
{
    FakeHost host;
    addAutorunDrive(host);
    host.writeFile(u'c', u"autorunc.ico"_s, "icon");

    QCOMPARE(removeWith(host, u"c:\\autorunc.ico"_s, {false}), 0);

    QCOMPARE(asked(host), QStringList {ReallyDelete});
    QVERIFY(host.exists(u'c', u"autorun.inf"_s));
    QVERIFY(host.exists(u'c', u"autorunc.ico"_s));
}

void TestRemoveAutorun::asksAgainAfterAFailedIconDeletion()
{
    RefusingHost host;
    addAutorunDrive(host);
    host.writeFile(u'c', u"Autorunc.ico"_s, "icon");

    QCOMPARE(removeWith(host, u"c:\\autorunc.ico"_s, {true, true, true}), 0);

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

    QCOMPARE(removeWith(host, u"c:\\autorunc.ico"_s, {true, true}), 0);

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
    QTest::newRow("a link named like the copy: the link itself, never the photo")
        << u"c:\\autorunc.ico"_s << u"Autorunc.ico"_s << u"DCIM/Photo.jpg"_s << true;
#endif
}

// The question is asked, and the file deleted, only when the entry the icon names on the drive
// is the drive's own icon too.
void TestRemoveAutorun::iconQuestionOnlyForTheDrivesOwnIcon()
{
    QFETCH(QString, icon);
    QFETCH(QString, file);
    QFETCH(QString, linkTarget);
    QFETCH(bool, questioned);
    FakeHost host;
    addAutorunDrive(host);
    host.writeFile(u'c', u"autorun/readme.txt"_s, "a folder named autorun");
    host.writeFile(u'c', u"DCIM/Photo.jpg"_s, "photo");
    if (!linkTarget.isEmpty())
        QVERIFY(QFile::link(linkTarget, host.root(u'c') + u'/' + file));
    else if (!file.isEmpty())
        host.writeFile(u'c', file, "file");

    QCOMPARE(removeWith(host, icon, QList<bool>(questioned ? 2 : 1, true)), 0);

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

// A missing icon is still the drive's own: the question is asked, and its failure path follows.
void TestRemoveAutorun::asksAboutAMissingIcon()
{
    FakeHost host;
    addAutorunDrive(host);

    QCOMPARE(removeWith(host, u"c:\\autorunc.ico"_s, {true, true, true}), 0);

    const QString again = iconQuestion(u"c:\\autorunc.ico"_s);
    QCOMPARE(asked(host), (QStringList {ReallyDelete, again, again}));
    QCOMPARE(host.messages,
        QStringList {u"You can't delete c:\\autorunc.ico\r\nReason: "_s
            + host::Failure::noSuchFile().description()});
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
}

#ifdef Q_OS_UNIX
void TestRemoveAutorun::deletesOnlyTheFileAsked_data()
{
    // The files in c:'s folder autorun, the icon, and those left after Yes.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("left");

    const QString kelvin = QChar(0x212A) + u"ite.jpg"_s;
    const QStringList photos {u"PHOTO.JPG"_s, u"Photo.jpg"_s, u"photo.jpg"_s};
    QTest::newRow("the exact spelling")
        << photos << u"c:\\autorun\\photo.jpg"_s << QStringList {u"PHOTO.JPG"_s, u"Photo.jpg"_s};
    QTest::newRow("another spelling: the first in byte order")
        << photos << u"c:\\autorun\\PhOtO.jpg"_s << QStringList {u"Photo.jpg"_s, u"photo.jpg"_s};
    QTest::newRow("the Kelvin sign is not k") << QStringList {u"kite.jpg"_s, kelvin}
                                              << u"c:\\autorun\\KITE.JPG"_s << QStringList {kelvin};
    QTest::newRow("the Kelvin sign, exactly") << QStringList {u"kite.jpg"_s,
        kelvin} << u"c:\\autorun\\"_s + kelvin << QStringList {u"kite.jpg"_s};
    QTest::newRow("ss is not \u00df")
        << QStringList {u"STRASSE.JPG"_s, u"stra\u00dfe.jpg"_s} << u"c:\\autorun\\strasse.jpg"_s
        << QStringList {u"stra\u00dfe.jpg"_s};
}

// Yes deletes the one entry the question names: the exact spelling where it is there, else the
// first in byte order of those matching it as Windows matches names, each character upper-cased
// on its own.
void TestRemoveAutorun::deletesOnlyTheFileAsked()
{
    QFETCH(QStringList, files);
    QFETCH(QString, icon);
    QFETCH(QStringList, left);
    FakeHost host;
    addAutorunDrive(host);
    for (const QString &file : files)
        host.writeFile(u'c', u"autorun/"_s + file, "photo");

    QCOMPARE(removeWith(host, icon, {true, true}), 0);

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(icon)}));
    QCOMPARE(host.messages, QStringList());
    QCOMPARE(testfiles::entriesOf(host.root(u'c') + u"/autorun"_s), left);
}
#endif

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
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("during the autorun.inf question")
        << 1 << QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s}
        << QStringList {u"You can't delete c:\\autorun.inf\r\nReason: "_s
               + QString::fromLatin1(host::MediumGone)};
    QTest::newRow("during the icon question")
        << 2 << QStringList {u"Autorunc.ico"_s} << QStringList();
}

// Yes deletes on the medium the question was about: once another one holds the letter, the
// operation stops there, says so where autorun.inf was not deleted, and the other medium keeps
// its files.
void TestRemoveAutorun::neverTheMediumThatTookTheLetter()
{
    QFETCH(int, swapAt);
    QFETCH(QStringList, keptOnTheFirst);
    QFETCH(QStringList, messages);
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

    QCOMPARE(removeWith(host, u"c:\\autorunc.ico"_s, QList<bool>(swapAt, true)), 0);

    QCOMPARE(host.questions.size(), swapAt);
    QCOMPARE(host.messages, messages);
    QCOMPARE(
        testfiles::entriesOf(other.path()), (QStringList {u"Autorunc.ico"_s, u"autorun.inf"_s}));
    QCOMPARE(testfiles::entriesOf(first), keptOnTheFirst);
}

QTEST_GUILESS_MAIN(TestRemoveAutorun)
#include "tst_removeautorun.moc"
