// On Windows every reason a failure gives is the system's own text, as FormatMessageW words
// it, also where the file services found a path wanting without asking the system: the user
// reads one voice beside "Access is denied", never the C library's "No such file or
// directory". A device, refused before anything is opened, gives one reason of the program's
// own, whichever form its path takes.
#include "TestFiles.h"

#include <QTest>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// The system's text for an error, as a message line: without its line end and closing period.
QString systemText(DWORD error)
{
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, text, 512, nullptr);
    QString line = QString::fromWCharArray(text, int(length)).trimmed();
    if (line.endsWith(u'.'))
        line.chop(1);
    return line;
}

} // namespace

class TestWindowsFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingIsTheSystemsText_data();
    void missingIsTheSystemsText();
    void aDeviceGivesOneReason_data();
    void aDeviceGivesOneReason();
};

void TestWindowsFailures::missingIsTheSystemsText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<DWORD>("error");
    QTest::newRow("empty path") << QString() << DWORD(ERROR_FILE_NOT_FOUND);
    QTest::newRow("path without a drive") << u"autorun.inf"_s << DWORD(ERROR_FILE_NOT_FOUND);
    QTest::newRow("drive not listed") << u"q:\\autorun.inf"_s << DWORD(ERROR_FILE_NOT_FOUND);
    QTest::newRow("missing file") << u"e:\\autorun.inf"_s << DWORD(ERROR_FILE_NOT_FOUND);
    QTest::newRow("missing folder") << u"e:\\none\\autorun.inf"_s << DWORD(ERROR_PATH_NOT_FOUND);
}

void TestWindowsFailures::missingIsTheSystemsText()
{
    QFETCH(QString, path);
    QFETCH(DWORD, error);
    testfiles::DriveFolder drive;
    QVERIFY(drive.isValid());
    const QString expected = systemText(error);
    QVERIFY(!expected.isEmpty());

    QCOMPARE(testfiles::failureOf([&] { drive.files.openForReading(path); }), expected);
    QCOMPARE(
        testfiles::failureOf([&] { drive.files.copyFile(path, u"e:\\Autorune.ico"_s); }), expected);
}

void TestWindowsFailures::aDeviceGivesOneReason_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a device's name on the drive") << u"e:\\con"_s;
    QTest::newRow("with an extension") << u"e:\\AUX.ico"_s;
    QTest::newRow("the device namespace") << u"\\\\.\\COM2"_s;
    QTest::newRow("the device namespace, forward slashes") << u"//./COM2"_s;
    QTest::newRow("a drive through the device namespace") << u"\\\\.\\e:\\x.ico"_s;
    QTest::newRow("a device without parsing") << u"\\\\?\\COM2"_s;
    QTest::newRow("global root") << u"\\\\?\\GLOBALROOT\\Device\\Null"_s;
}

void TestWindowsFailures::aDeviceGivesOneReason()
{
    QFETCH(QString, path);
    testfiles::DriveFolder drive;
    QVERIFY(drive.isValid());
    const QString notRegular = QString::fromLatin1(host::NotRegularFile);

    QCOMPARE(testfiles::failureOf([&] { drive.files.openForReading(path); }), notRegular);
    QCOMPARE(testfiles::failureOf([&] { drive.files.copyFile(path, u"e:\\Autorune.ico"_s); }),
        notRegular);
}

QTEST_GUILESS_MAIN(TestWindowsFailures)
#include "tst_winfailures.moc"
