#include "FakeFields.h"
#include "FakeHost.h"
#include "editor/Editor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every file on a medium with its bytes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable"_ba);
    }
    return files;
}

} // namespace

// Saving onto real media. tests/media/save_on_media.sh mounts them in a private mount
// namespace and names them in the environment.
class TestSaveOnMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedSaveLeavesTheMediumIntact_data();
    void failedSaveLeavesTheMediumIntact();
    void replacesTheFileAsTheMediumSpellsIt();
};

void TestSaveOnMedia::failedSaveLeavesTheMediumIntact_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full") << u"TARNWICK_FULL_MEDIUM"_s << u"No space left on device"_s;
    QTest::newRow("read-only") << u"TARNWICK_READONLY_MEDIUM"_s << u"Read-only file system"_s;
}

void TestSaveOnMedia::failedSaveLeavesTheMediumIntact()
{
    QFETCH(QString, variable);
    QFETCH(QString, reason);
    const QString folder = qEnvironmentVariable(qPrintable(variable));
    if (folder.isEmpty())
        QSKIP("needs a prepared medium: run tests/media/save_on_media.sh");
    const QMap<QString, QByteArray> before = contents(folder);
    QVERIFY(before.contains(u"autorun.inf"_s));

    FakeHost host;
    host.addDrive(u'e', u"STICK"_s, folder);
    FakeFields fields(host.currentDrive());
    fields.setEnabledAll(1);
    // Longer than the old file, so the new one needs more room than the old one freed.
    fields.setRun(u"e:\\Programs\\Setup with a rather long name\\install.exe /quiet"_s);
    fields.setIcon(u"e:\\Icons\\Disk.ico"_s);
    fields.setEnabledRun(1);
    fields.setEnabledIcon(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList {u"You can't save to e: [STICK]\r\nReason: "_s + reason});
    QCOMPARE(contents(folder), before);
}

void TestSaveOnMedia::replacesTheFileAsTheMediumSpellsIt()
{
    const QString folder = qEnvironmentVariable("TARNWICK_UPPER_CASE_MEDIUM");
    if (folder.isEmpty())
        QSKIP("needs a prepared medium: run tests/media/save_on_media.sh");
    QVERIFY(contents(folder).contains(u"AUTORUN.INF"_s));

    FakeHost host;
    host.addDrive(u'e', u"STICK"_s, folder);
    FakeFields fields(host.currentDrive());
    fields.setEnabledAll(1);
    fields.setRun(u"new.exe"_s);
    fields.setEnabledRun(1);

    editor::Editor(fields, host).SaveAutorun();

    QCOMPARE(host.messages, QStringList());
    const QMap<QString, QByteArray> expected {
        {u"AUTORUN.INF"_s, "[autorun]\r\nOPEN=new.exe\r\n"_ba}};
    QCOMPARE(contents(folder), expected);
    QCOMPARE(fields.run(), u"new.exe"_s);
}

QTEST_GUILESS_MAIN(TestSaveOnMedia)
#include "tst_saveonmedia.moc"
