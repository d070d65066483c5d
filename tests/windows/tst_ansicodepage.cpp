// The system's ANSI code page as the 8-bit code page of autorun.inf, here Windows-1252,
// which Wine uses for an English or Western European locale.
#include "host/files/CodePage.h"
#include "host/files/TextCodec.h"

#include <QTest>
#include <windows.h>

using namespace Qt::StringLiterals;

class TestAnsiCodePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void writerChoosesUtf16_data();
    void writerChoosesUtf16();
};

void TestAnsiCodePage::initTestCase()
{
    if (GetACP() != 1252)
        QSKIP("the tables are for Windows-1252; this system's ANSI code page is another");
}

void TestAnsiCodePage::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << u"autorun.exe"_s << QByteArray("autorun.exe");
    QTest::newRow("Latin-1 letter") << u"Caf\u00E9.ico"_s << QByteArray("Caf\xE9.ico");
    QTest::newRow("euro sign, 0x80 in Windows-1252") << u"\u20AC.exe"_s << QByteArray("\x80.exe");
    QTest::newRow("typographic quote, 0x93") << u"\u201Cx\u201D"_s << QByteArray("\x93x\x94");
}

void TestAnsiCodePage::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QByteArray encoded;
    QVERIFY(host::toCodePage(text, encoded));
    QCOMPARE(encoded, bytes);
    QCOMPARE(host::fromCodePage(bytes), text);
}

void TestAnsiCodePage::writerChoosesUtf16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("eightBit");
    QTest::newRow("every character fits") << u"ICON=Caf\u00E9.ico"_s << true;
    // Best fit would quietly write "o" and "L".
    QTest::newRow("letters Windows would write by best fit") << u"ICON=\u0151\u0141.ico"_s << false;
    QTest::newRow("characters of another script") << u"ICON=\u65E5\u672C.ico"_s << false;
}

// 8-bit when every character round-trips, else UTF-16LE after a BOM, which Windows' INI
// reader takes as Unicode.
void TestAnsiCodePage::writerChoosesUtf16()
{
    QFETCH(QString, text);
    QFETCH(bool, eightBit);
    const QByteArray bytes = host::encodeLines({text});
    QCOMPARE(!bytes.startsWith("\xFF\xFE"), eightBit);
    if (eightBit) {
        QByteArray line;
        QVERIFY(host::toCodePage(text, line));
        QCOMPARE(bytes, line + "\r\n");
    }
}

QTEST_APPLESS_MAIN(TestAnsiCodePage)
#include "tst_ansicodepage.moc"
