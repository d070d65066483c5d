#include "FakeFields.h"
#include "FakeHost.h"
#include "editor/Editor.h"

#include <QFile>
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
    void deletionNeverLeavesTheDrive();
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
    QCOMPARE(fields.changes.total(), 0);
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
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"autorun.inf"_s, "[autorun]\r\n");
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"c:\\autorunc.ico"_s);
    host.answerQuestion(true);
    host.answerQuestion(true);
    host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    const QString again = iconQuestion(u"c:\\autorunc.ico"_s);
    QCOMPARE(asked(host), (QStringList {ReallyDelete, again, again}));
    QCOMPARE(host.messages,
        QStringList {u"You can't delete c:\\autorunc.ico\r\nReason: No such file or directory"_s});
    QVERIFY(!host.exists(u'c', u"autorun.inf"_s));
}

void TestRemoveAutorun::failedIconDeletionAfterAFailureIsReported()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    FakeFields fields(u"c: [x]"_s);
    clearedWith(fields, u"c:\\autorunc.ico"_s);
    host.answerQuestion(true);
    host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(u"c:\\autorunc.ico"_s)}));
    QCOMPARE(host.messages,
        QStringList {u"You can't delete c:\\autorunc.ico\r\nReason: No such file or directory"_s});
}

void TestRemoveAutorun::deletionNeverLeavesTheDrive()
{
    FakeHost host;
    host.addDrive(u'c', u"x"_s);
    host.writeFile(u'c', u"x"_s, "inside");
    const QString outside = host.root(u'c') + u"/../x"_s;
    QFile file(outside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("outside");
    file.close();
    FakeFields fields(u"c: [x]"_s);
    const QString icon = u"c:\\autorun\\..\\..\\x"_s;
    clearedWith(fields, icon);
    host.answerQuestion(true);
    host.answerQuestion(true);

    editor::Editor(fields, host).Commit();

    QCOMPARE(asked(host), (QStringList {ReallyDelete, iconQuestion(icon)}));
    QVERIFY(!host.exists(u'c', u"x"_s));
    QVERIFY(QFile::exists(outside));
    QVERIFY(host.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestRemoveAutorun)
#include "tst_removeautorun.moc"
