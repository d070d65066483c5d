/*
 * Checks what one SyncFields() call makes of the run and icon texts, using fake fields and a fake
 * host in place of a window. The first test puts the flags, labels and copy box into a known
 * state, syncs once and compares every one of them with its table row. The second syncs twice and
 * requires the repeat to change nothing. Both use c: as the current drive, which decides which
 * icon paths count as its own autorun icon.
 */
#include "FakeFields.h"
#include "FakeHost.h"
#include "editor/Editor.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSyncFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tick_data();
    void tick();
    void tickInOrderChangesNothing_data();
    void tickInOrderChangesNothing();
};

void TestSyncFields::tick_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("flagsBefore");
    QTest::addColumn<int>("copyBefore");
    QTest::addColumn<bool>("copyEnabledBefore");
    QTest::addColumn<int>("runFlag");
    QTest::addColumn<int>("iconFlag");
    QTest::addColumn<int>("copy");
    QTest::addColumn<bool>("copyEnabled");

    QTest::newRow("texts set the flags")
        << u"setup.exe"_s << u"d:\\art\\disk.ico"_s << 0 << 1 << true << 1 << 1 << 1 << true;
    QTest::newRow("empty texts clear the flags")
        << QString() << QString() << 1 << 0 << true << 0 << 0 << 0 << true;
    // Texts are not trimmed: two spaces and one space turn both flags from 0 to 1.
    QTest::newRow("blanks count as text")
        << u"  "_s << u" "_s << 0 << 0 << true << 1 << 1 << 0 << true;
    QTest::newRow("empty icon enables the copy box")
        << QString() << QString() << 0 << 0 << false << 0 << 0 << 0 << true;
    // The copy box starts ticked and enabled, so the row proves that both states are dropped.
    QTest::newRow("root autorun icon clears and disables the copy box")
        << QString() << u"c:\\autorunc.ico"_s << 0 << 1 << true << 0 << 1 << 0 << false;
    // The name matches without the drive letter too, and case is ignored.
    QTest::newRow("root autorun icon, upper case")
        << QString() << u"C:\\AUTORUN.ICO"_s << 1 << 1 << true << 0 << 1 << 0 << false;
    // The box is enabled again but not ticked: copy stays 0.
    QTest::newRow("another drive's autorun icon enables the copy box")
        << QString() << u"d:\\autorund.ico"_s << 1 << 0 << false << 0 << 1 << 0 << true;
}

void TestSyncFields::tick()
{
    QFETCH(QString, run);
    QFETCH(QString, icon);
    QFETCH(int, flagsBefore);
    QFETCH(int, copyBefore);
    QFETCH(bool, copyEnabledBefore);
    QFETCH(int, runFlag);
    QFETCH(int, iconFlag);
    QFETCH(int, copy);
    QFETCH(bool, copyEnabled);

    FakeHost host;
    FakeFields fields(u"c: [x]"_s);
    fields.setRun(run);
    fields.setIcon(icon);
    // Both flags start from one value, so a row expecting 0 and 1 sees just one of them change.
    fields.setEnabledRun(flagsBefore);
    fields.setEnabledIcon(flagsBefore);
    fields.setCopyIcon(copyBefore);
    fields.setCopyIconEnabled(copyEnabledBefore);

    editor::Editor(fields, host).SyncFields();

    QCOMPARE(fields.enabledRun(), runFlag);
    QCOMPARE(fields.enabledIcon(), iconFlag);
    QCOMPARE(fields.runLabel(), runFlag ? u"Enabled"_s : u"Disabled"_s);
    QCOMPARE(fields.iconLabel(), iconFlag ? u"Enabled"_s : u"Disabled"_s);
    QCOMPARE(fields.copyIcon(), copy);
    QCOMPARE(fields.copyIconEnabled(), copyEnabled);
    // The sync reads the texts and must leave them as typed, blanks included.
    QCOMPARE(fields.run(), run);
    QCOMPARE(fields.icon(), icon);
    QVERIFY(host.messages.isEmpty());
}

void TestSyncFields::tickInOrderChangesNothing_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("icon");
    QTest::newRow("texts set") << u"setup.exe"_s << u"d:\\art\\disk.ico"_s;
    QTest::newRow("texts empty") << QString() << QString();
    QTest::newRow("root autorun icon") << QString() << u"c:\\autorunc.ico"_s;
}

void TestSyncFields::tickInOrderChangesNothing()
{
    QFETCH(QString, run);
    QFETCH(QString, icon);
    FakeHost host;
    FakeFields fields(u"c: [x]"_s);
    fields.setRun(run);
    fields.setIcon(icon);
    editor::Editor editor(fields, host);
    editor.SyncFields();
    // Setting up the fields and the first sync may count as changes; clearing the count here
    // leaves just those of the second sync.
    fields.changes = {};

    editor.SyncFields();

    QCOMPARE(fields.changes, 0);
    QVERIFY(host.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestSyncFields)
#include "tst_syncfields.moc"
