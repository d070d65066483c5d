/*
 * Sends text through a reader and a writer on files in a temporary folder and compares the decoded
 * lines, or the raw bytes, with tables of expected values. The folder is new for each data row, so
 * a row starts without autorun.inf unless it writes one. One table drives both whole-file reads
 * and a LineDecoder fed in tiny pieces; another drives both the byte comparison and the read-back.
 * A writer goes through writeLine(), close() and commit() in that order, and some tests stop
 * partway or make a step fail to see what remains.
 */
#include "TestFiles.h"
#include "host/Failure.h"
#include "host/files/CodePage.h"
#include "host/files/TextCodec.h"
#include "host/files/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace host;
using namespace Qt::StringLiterals;

// Text files at platform paths: the reading rules on every kind of input, streaming, what
// is refused, and how the writer encodes and replaces a file.
class TestTextFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void decodes_data();
    void decodes();
    // Qt Test finds a data function by its name, so a table shared by two tests needs this
    // forwarding slot.
    void decodesInAnyPieces_data() { decodes_data(); }
    void decodesInAnyPieces();
    void lineEndAtReadBoundary_data();
    void lineEndAtReadBoundary();
    void keepsAPrefixOfALongLine_data();
    void keepsAPrefixOfALongLine();
    void refusesNonRegular_data();
    void refusesNonRegular();

    void codePageTable_data();
    void codePageTable();
    void codePageRoundTrip();

    void encodes_data();
    void encodes();
    // Sharing the table means that each row must also survive reading, including lines whose code
    // page bytes would look like a BOM or like UTF-8.
    void readsBackWhatItWrote_data() { encodes_data(); }
    void readsBackWhatItWrote();
    void startsOverWhereTheCodePageEnds_data();
    void startsOverWhereTheCodePageEnds();
#ifdef Q_OS_UNIX
    void replacesLinkNotTarget();
    void permissions_data();
    void permissions();
#endif
    void uncommittedWriterChangesNothing_data();
    void uncommittedWriterChangesNothing();
#ifdef Q_OS_UNIX
    // Removes the folder of an open writer, which Windows refuses while the writer holds it.
    void failedCloseIsFinal();
#endif

private:
    // QDir::filePath() returns an absolute name unchanged, which lets the /dev/zero row pass
    // through the same helper as names inside the folder.
    QString path(const QString &name) const
    {
        return QDir(folder->path()).filePath(name);
    }

    // Null until the first init(), so path() must not be used before that.
    std::unique_ptr<QTemporaryDir> folder;
};

using namespace testfiles;

namespace {

// The bytes of a literal, NULs included.
template<qsizetype N> QByteArray bytes(const char (&literal)[N])
{
    // N counts the NUL that ends the literal, hence N - 1: "a\0b" gives three bytes, where a
    // constructor taking just the pointer would stop after the first.
    return QByteArray(literal, N - 1);
}

// Every line, read into one string as the editor reads them; each line kept shares that
// string's storage, so a reader that wrote into it in place would change the lines kept.
QStringList readLines(const QString &path)
{
    const std::unique_ptr<TextReader> reader = openTextReader(path);
    QStringList lines;
    QString line;
    // The loop ends on false without appending the buffer, so an empty file gives an empty list
    // and not one empty line.
    while (reader->readLine(line))
        lines << line;
    return lines;
}

void writeLines(const QString &path, const QStringList &lines)
{
    // The lines go through writeAll() because a writer can ask for the file to be sent again from
    // its first line, as it does for rows outside the code page. A single pass of writeLine()
    // calls would not honour that.
    const std::unique_ptr<TextWriter> writer = openTextWriter(path);
    testfiles::writeAll(*writer, lines);
    writer->close();
    writer->commit();
}

#ifdef Q_OS_UNIX
// Permission bits of the entry itself, since lstat() does not follow a symbolic link. The mask
// drops the file type and special bits: 0100644 becomes 0644. A failed lstat() gives 0, a mode
// that no row expects, so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 0777;
}
#endif

} // namespace

void TestTextFiles::init()
{
    // The assignment destroys the previous QTemporaryDir, which removes its directory along with
    // whatever the last row left in it.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestTextFiles::decodes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("no final line end") << bytes("open=a.exe") << QStringList {u"open=a.exe"_s};
    // A line end closes a line and does not open another, so two ends give two lines and no empty
    // third.
    QTest::newRow("CR LF") << bytes("a\r\nb\r\n") << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("LF") << bytes("a\nb\n") << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("lone CR") << bytes("a\rb\r") << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("mixed line ends")
        << bytes("a\r\nb\nc\rd") << QStringList {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // CR and LF join into one end in that order alone. Here LF ends "a", CR ends an empty line and
    // "b" follows.
    QTest::newRow("LF CR is two line ends")
        << bytes("a\n\rb") << QStringList {u"a"_s, u""_s, u"b"_s};
    // Read as CR LF, LF, CR, CR LF: four ends, four empty lines. The third is a lone CR because
    // another CR follows it. The null strings expected here compare equal to empty ones.
    QTest::newRow("empty lines") << bytes("\r\n\n\r\r\n") << QStringList {{}, {}, {}, {}};
    QTest::newRow("NUL bytes kept") << bytes("a\0b\r\n\0") << QStringList {u"a\0b"_s, u"\0"_s};
    QTest::newRow("UTF-8") << bytes("caf\xC3\xA9 \xE2\x82\xAC\r\n")
                           << QStringList {u"caf\u00E9 \u20AC"_s};
    // In UTF-8, 0xE9 must be followed by continuation bytes but meets a blank, so the whole line
    // is read by the code page: 0x80 is the euro sign, 0x9F is U+0178, and the undefined 0x81
    // becomes the control U+0081.
    QTest::newRow("invalid UTF-8 is Windows-1252")
        << bytes("caf\xE9 \x80\x9F\x81") << QStringList {u"caf\u00E9 \u20AC\u0178\u0081"_s};
    // The middle line is invalid as UTF-8 and its neighbours are valid. The same character comes
    // out three times, so one bad line does not change how the others are read.
    QTest::newRow("decided per line") << bytes("\xC3\xA9\r\n\xE9\r\n\xC3\xA9")
                                      << QStringList {u"\u00E9"_s, u"\u00E9"_s, u"\u00E9"_s};
    // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids; a lenient decoder would
    // return "/" here.
    QTest::newRow("overlong UTF-8 is Windows-1252")
        << bytes("\xC0\xAF") << QStringList {u"\u00C0\u00AF"_s};
    // ED A0 80 would stand for U+D800, half of a surrogate pair and not a character by itself.
    QTest::newRow("encoded surrogate is Windows-1252")
        << bytes("\xED\xA0\x80") << QStringList {u"\u00ED\u00A0\u20AC"_s};
    QTest::newRow("cut UTF-8 sequence is Windows-1252")
        << bytes("\xE2\x82") << QStringList {u"\u00E2\u201A"_s};
    // The literal is split because a hex escape swallows the hex digits after it: the "b" would
    // otherwise become part of the escape. The other split literals avoid the same thing.
    QTest::newRow("U+FEFF starting a later line kept") << bytes("a\r\n\xEF\xBB\xBF"
                                                                "b")
                                                       << QStringList {u"a"_s, u"\uFEFFb"_s};
    QTest::newRow("UTF-8 BOM") << bytes("\xEF\xBB\xBF"
                                        "caf\xC3\xA9\r\nx")
                               << QStringList {u"caf\u00E9"_s, u"x"_s};
    // After the BOM there is no fallback to the code page, so the stray 0xE9 becomes U+FFFD;
    // without the BOM it would be U+00E9.
    QTest::newRow("UTF-8 BOM decides for every line") << bytes("\xEF\xBB\xBF"
                                                               "a\r\n\xE9")
                                                      << QStringList {u"a"_s, u"\uFFFD"_s};
    QTest::newRow("UTF-8 BOM alone") << bytes("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("UTF-16LE BOM") << bytes("\xFF\xFE"
                                           "a\0\r\0\n\0\xA9\x03\r\0b\0")
                                  << QStringList {u"a"_s, u"\u03A9"_s, u"b"_s};
    QTest::newRow("UTF-16BE BOM") << bytes("\xFE\xFF\0a\0\n\x03\xA9")
                                  << QStringList {u"a"_s, u"\u03A9"_s};
    // In little-endian pairs the bytes are 0D 0A, 0A 0D and 0A 00: the units U+0A0D and U+0D0A,
    // then a real line end. A search for CR or LF bytes would cut the line inside its first unit.
    QTest::newRow("UTF-16 line ends are code units")
        << bytes("\xFF\xFE\r\n\n\r\n\0") << QStringList {u"\u0A0D\u0D0A"_s};
    QTest::newRow("UTF-16 NUL kept") << bytes("\xFF\xFE\0\0a\0") << QStringList {u"\0a"_s};
    QTest::newRow("odd byte ending UTF-16 dropped") << bytes("\xFF\xFE"
                                                             "i\0c\0o\0n\0=\0o\0d\0d\0B")
                                                    << QStringList {u"icon=odd"_s};
    // The last byte is half a unit. It is dropped and must not open an empty line after the CR
    // either.
    QTest::newRow("odd byte after a UTF-16 line end, no line") << bytes("\xFF\xFE"
                                                                        "A\0\r\0B")
                                                               << QStringList {u"A"_s};
    QTest::newRow("odd byte after a UTF-16BE BOM, no line") << bytes("\xFE\xFF"
                                                                     "A")
                                                            << QStringList();
    QTest::newRow("UTF-16LE BOM alone") << bytes("\xFF\xFE") << QStringList();
}

void TestTextFiles::decodes()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QVERIFY(writeBytes(path(u"autorun.inf"_s), content));

    QCOMPARE(readLines(path(u"autorun.inf"_s)), lines);
}

// The same rules when the bytes arrive a few at a time and every line crosses reads.
void TestTextFiles::decodesInAnyPieces()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);

    // Small pieces put read boundaries inside a BOM, between CR and LF, within a UTF-8 sequence
    // and between the two bytes of a UTF-16 unit.
    for (const qsizetype piece : {1, 2, 3, 5}) {
        qsizetype offset = 0;
        LineDecoder decoder(
            [&](char *data, qsizetype size) {
                // The source hands over the least of what is asked for, the piece size and what
                // remains. Eight bytes in pieces of 3, with at least 3 asked for each time, arrive
                // as 3, 3 and 2; after that the count is 0, which marks the end.
                const qsizetype count = std::min({size, piece, content.size() - offset});
                std::memcpy(data, content.constData() + offset, count);
                offset += count;
                return count;
            },
            4);
        QStringList decoded;
        QString line;
        while (decoder.readLine(line))
            decoded << line;
        // QVERIFY2 lets the failure message name the piece size, which the row name does not tell.
        QVERIFY2(decoded == lines, qPrintable(u"in pieces of %1 bytes"_s.arg(piece)));
    }
}

void TestTextFiles::lineEndAtReadBoundary_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("rest");

    // CR is the last byte of one read and LF the first of the next. Counted apart, they would put
    // an empty line before "b".
    QTest::newRow("CR LF split") << bytes("\r\nb") << QStringList {u"b"_s};
    // When the read ends, it is still open whether an LF follows. The "b" that comes instead must
    // be kept as the start of the next line.
    QTest::newRow("lone CR ending a read") << bytes("\rb") << QStringList {u"b"_s};
    QTest::newRow("CR LF ending the file") << bytes("\r\n") << QStringList();
    QTest::newRow("CR then an empty line") << bytes("\r\r\nb") << QStringList {u""_s, u"b"_s};
}

// A first line one byte shorter than a read, so that its CR is the read's last byte (and
// longer than a line keeps).
void TestTextFiles::lineEndAtReadBoundary()
{
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, rest);
    const QByteArray first(LineDecoder::DefaultChunkSize - 1, 'a');
    QVERIFY(writeBytes(path(u"autorun.inf"_s), first + tail));

    // Relies on KeptLineLength being less than DefaultChunkSize; otherwise the first line would be
    // too short to fill the expected string.
    QCOMPARE(readLines(path(u"autorun.inf"_s)), QStringList {QString(KeptLineLength, u'a')} + rest);
}

void TestTextFiles::keepsAPrefixOfALongLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QChar>("character");

    // Counted in characters, not bytes: the euro sign row is three times as many bytes long.
    const qsizetype longer = KeptLineLength * 5;
    // The short second line shows that reading resumes right after the end of the cut one.
    const auto repeated = [](const QByteArray &piece, qsizetype times) {
        return piece.repeated(times) + "\r\nend";
    };
    QTest::newRow("ASCII") << repeated("x", longer) << QChar(u'x');
    QTest::newRow("ASCII, fewer bytes than a line keeps")
        << repeated("x", KeptLineLength * 2) << QChar(u'x');
    QTest::newRow("far longer than any read")
        << repeated("x", qsizetype(50) * 1024 * 1024) << QChar(u'x');
    // A cut at a byte count that is not a multiple of three falls inside a euro sign. The fragment
    // must not make the line count as invalid UTF-8, or it would be decoded as Windows-1252.
    QTest::newRow("UTF-8, cut inside a character")
        << repeated("\xE2\x82\xAC", longer) << QChar(u'\u20AC');
    QTest::newRow("Windows-1252") << repeated("\xE9", longer) << QChar(u'\u00E9');
    // Built by hand because the line end and "end" also need two bytes per character; the explicit
    // lengths 2 and 10 keep the NULs.
    QTest::newRow("UTF-16LE") << "\xFF\xFE"_ba + QByteArray("x\0", 2).repeated(longer)
            + QByteArray("\r\0\n\0e\0n\0d\0", 10)
                              << QChar(u'x');
}

// Only the first KeptLineLength units of a line are kept, decoded as the whole line would be;
// the rest is passed over and the next line is read as usual.
void TestTextFiles::keepsAPrefixOfALongLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QChar, character);
    QVERIFY(writeBytes(path(u"autorun.inf"_s), content));

    QCOMPARE(readLines(path(u"autorun.inf"_s)),
        (QStringList {QString(KeptLineLength, character), u"end"_s}));
}

void TestTextFiles::refusesNonRegular_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing") << u"autorun.inf"_s << Failure::noSuchFile().description();
    QTest::newRow("directory") << u"folder"_s << QString::fromLatin1(NotRegularFile);
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO without a writer") << u"fifo"_s << QString::fromLatin1(NotRegularFile);
    // Reading this device would go on without end, so the refusal has to come before the content
    // is read.
    QTest::newRow("device that never ends")
        << u"/dev/zero"_s << QString::fromLatin1(NotRegularFile);
#endif
}

// Refused at once: opening a FIFO must not wait for a writer.
void TestTextFiles::refusesNonRegular()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    // The folder and the FIFO are made for every row, whichever it names. The fresh temporary
    // folder keeps the two calls from meeting entries of an earlier row.
    QVERIFY(QDir(folder->path()).mkdir(u"folder"_s));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
#endif

    // failureOf() gives "<no failure>" when the call succeeds, so a wrongly accepted file shows up
    // as a mismatch.
    QCOMPARE(failureOf([&] { openTextReader(path(name)); }), description);
}

void TestTextFiles::codePageTable_data()
{
    // An int, because a char holding 0x80 or more is negative where char is signed.
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");

    QTest::newRow("ASCII") << 0x41 << 0x41;
    QTest::newRow("euro sign") << 0x80 << 0x20AC;
    // The five undefined bytes map to the control character of the same number, so they too can be
    // turned back into the byte they came from.
    QTest::newRow("undefined 0x81") << 0x81 << 0x81;
    QTest::newRow("low double quote") << 0x84 << 0x201E;
    QTest::newRow("undefined 0x8D") << 0x8D << 0x8D;
    QTest::newRow("Z caron") << 0x8E << 0x017D;
    QTest::newRow("undefined 0x8F") << 0x8F << 0x8F;
    QTest::newRow("undefined 0x90") << 0x90 << 0x90;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("undefined 0x9D") << 0x9D << 0x9D;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    // From 0xA0 up, byte and character have the same number, as in Latin-1; this row and the last
    // check both ends of that range.
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
}

void TestTextFiles::codePageTable()
{
    QFETCH(int, byte);
    QFETCH(int, character);
    const QByteArray encoded(1, char(byte));

    QCOMPARE(fromCodePage(encoded), QString(QChar(character)));
    QByteArray back;
    QVERIFY(toCodePage(QString(QChar(character)), back));
    QCOMPARE(back, encoded);
}

void TestTextFiles::codePageRoundTrip()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int byte = 0; byte < 256; ++byte)
        all[byte] = char(byte);
    QByteArray back;

    // All 256 values come back unchanged, which also proves that no two bytes share a character.
    QVERIFY(toCodePage(fromCodePage(all), back));
    QCOMPARE(back, all);
    // U+0080 is refused although the byte 0x80 exists: that byte is the euro sign, so the control
    // would read back as U+20AC. The "a" before it shows that one such character is enough to
    // refuse the whole string.
    QVERIFY(!toCodePage(u"a\u0080"_s, back));
    QVERIFY(!toCodePage(u"\u03A9"_s, back));
}

void TestTextFiles::encodes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("no lines") << QStringList() << QByteArray();
    // CR LF follows the last line too. The empty third line is a bare CR LF, so the content ends
    // with two of them.
    QTest::newRow("ASCII") << QStringList {u"[autorun]"_s, u"OPEN=setup.exe"_s, u""_s}
                           << bytes("[autorun]\r\nOPEN=setup.exe\r\n\r\n");
    QTest::newRow("Windows-1252") << QStringList {u"[autorun]"_s,
        u"ICON=caf\u00E9 \u20AC\u0081.ico"_s}
                                  << bytes("[autorun]\r\nICON=caf\xE9 \x80\x81.ico\r\n");
    // One character outside the code page changes the encoding of the whole file, including the
    // first line, which is plain ASCII.
    QTest::newRow("outside Windows-1252: UTF-16LE")
        << QStringList {u"[autorun]"_s, u"ICON=\u03A9.ico"_s}
        << bytes("\xFF\xFE[\0a\0u\0t\0o\0r\0u\0n\0]\0\r\0\n\0"
                 "I\0C\0O\0N\0=\0\xA9\x03.\0i\0c\0o\0\r\0\n\0");
    // In the code page this would be the bytes C3 A9, valid UTF-8 for U+00E9, and the reader would
    // return one character instead of two.
    QTest::newRow("Windows-1252 that would read as UTF-8: UTF-16LE")
        << QStringList {u"[autorun]"_s, u"ICON=\u00C3\u00A9.ico"_s}
        << bytes("\xFF\xFE[\0a\0u\0t\0o\0r\0u\0n\0]\0\r\0\n\0"
                 "I\0C\0O\0N\0=\0\xC3\0\xA9\0.\0i\0c\0o\0\r\0\n\0");
    QTest::newRow("Windows-1252 that would read as a BOM: UTF-16LE")
        << QStringList {u"\u00FF\u00FEx"_s} << bytes("\xFF\xFE\xFF\0\xFE\0x\0\r\0\n\0");
    // The 0xE9 after the three BOM bytes makes the line invalid as UTF-8, so a check for lines
    // that read as UTF-8 would let it pass. The start of the file needs a check of its own.
    QTest::newRow("Windows-1252 that would read as a UTF-8 BOM: UTF-16LE") << QStringList {
        u"\u00EF\u00BB\u00BF\u00E9"_s} << bytes("\xFF\xFE\xEF\0\xBB\0\xBF\0\xE9\0\r\0\n\0");
    QTest::newRow("C1 control outside Windows-1252")
        << QStringList {u"\u0080"_s} << bytes("\xFF\xFE\x80\0\r\0\n\0");
}

void TestTextFiles::encodes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, content);
    // encodeLines() gets the list at once, while the writer gets single lines and may have to
    // start over; both must arrive at the same bytes.
    QCOMPARE(encodeLines(lines), content);

    writeLines(path(u"autorun.inf"_s), lines);

    QCOMPARE(readBytes(path(u"autorun.inf"_s)), content);
}

void TestTextFiles::readsBackWhatItWrote()
{
    QFETCH(QStringList, lines);
    writeLines(path(u"autorun.inf"_s), lines);

    QCOMPARE(readLines(path(u"autorun.inf"_s)), lines);
}

void TestTextFiles::startsOverWhereTheCodePageEnds_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("the first line") << 0;
    // Each of these lines takes 108 bytes with its CR LF, 324 for three, so the row relies on
    // WrittenChunkSize being larger than that.
    QTest::newRow("after a few lines, none of them on the medium yet") << 3;
    // Dividing by 100 while a line takes 108 bytes leaves a margin: a chunk of 4096, for example,
    // would give 81 lines and 8748 bytes, more than two chunks.
    QTest::newRow("after more than a chunk went to the medium") << int(2 * WrittenChunkSize / 100);
}

// The lines go to the medium as they come. The first that the code page cannot hold starts the
// file over in UTF-16LE, once: written again from the first, it holds every line, and nothing of
// the first attempt is left.
void TestTextFiles::startsOverWhereTheCodePageEnds()
{
    QFETCH(int, before);
    QStringList lines(before, u"label="_s + QString(100, u'x'));
    // The first of these lines forces the restart. The second fits the code page, but must come
    // out in UTF-16LE like the rest and cause no further restart.
    lines << u"label=\u03A9"_s << u"label=caf\u00E9"_s;
    const std::unique_ptr<TextWriter> writer = openTextWriter(path(u"autorun.inf"_s));
    int startedOver = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // False asks for everything again, so i becomes -1 and the loop's increment goes on at 0.
        // With three lines before, the line at index 3 is refused, then indexes 0 to 4 are sent.
        if (!writer->writeLine(lines[i])) {
            ++startedOver;
            i = -1;
        }
    }
    writer->close();
    writer->commit();

    QCOMPARE(startedOver, 1);
    const QByteArray bytes = readBytes(path(u"autorun.inf"_s));
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(bytes, encodeLines(lines));
    // Hidden entries are listed too, so a leftover working file would show up whatever its name.
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {u"autorun.inf"_s});
}

#ifdef Q_OS_UNIX
void TestTextFiles::replacesLinkNotTarget()
{
    QVERIFY(writeBytes(path(u"target"_s), "old\r\n"));
    QVERIFY(QFile::link(path(u"target"_s), path(u"autorun.inf"_s)));

    // The commit has to replace the directory entry. Writing through the link would change the
    // target and leave the link in place.
    writeLines(path(u"autorun.inf"_s), {u"new"_s});

    QVERIFY(!QFileInfo(path(u"autorun.inf"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "new\r\n");
    QCOMPARE(readBytes(path(u"target"_s)), "old\r\n");
}

void TestTextFiles::permissions_data()
{
    // Modes are octal, and an old mode of 0 means that no file exists beforehand.
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("newMode");

    // A new file under umask 022 would get 0666 less 022, that is 0644, so 0604 can come only from
    // the file replaced.
    QTest::newRow("replaced file keeps its mode") << 0604 << 022 << 0604;
    QTest::newRow("new file under umask 022") << 0 << 022 << 0644;
    QTest::newRow("new file under umask 027") << 0 << 027 << 0640;
}

void TestTextFiles::permissions()
{
    QFETCH(int, oldMode);
    QFETCH(int, mask);
    QFETCH(int, newMode);
    if (oldMode != 0) {
        QVERIFY(writeBytes(path(u"autorun.inf"_s), "old\r\n"));
        // chmod() sets the mode exactly, whereas a mode given on creation would be reduced by the
        // umask.
        QCOMPARE(
            ::chmod(QFile::encodeName(path(u"autorun.inf"_s)).constData(), mode_t(oldMode)), 0);
    }

    // The umask belongs to the whole process. It is put back before the comparison, because a
    // failing QCOMPARE returns from the function at once.
    const mode_t previous = ::umask(mode_t(mask));
    writeLines(path(u"autorun.inf"_s), {u"new"_s});
    ::umask(previous);

    QCOMPARE(int(modeOf(path(u"autorun.inf"_s))), newMode);
}
#endif

void TestTextFiles::uncommittedWriterChangesNothing_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("destroyed before close") << false;
    QTest::newRow("closed, destroyed before commit") << true;
}

// Until commit() the medium holds the old file; destroyed uncommitted, the writer leaves
// nothing of its own behind.
void TestTextFiles::uncommittedWriterChangesNothing()
{
    QFETCH(bool, closed);
    QVERIFY(writeBytes(path(u"autorun.inf"_s), "old\r\n"));
    {
        const std::unique_ptr<TextWriter> writer = openTextWriter(path(u"autorun.inf"_s));
        QVERIFY(writer->writeLine(u"new"_s));
        if (closed)
            writer->close();
        // Checked while the writer still exists, so even a closed writer must be holding the new
        // text apart from the old file.
        QCOMPARE(readBytes(path(u"autorun.inf"_s)), "old\r\n");
    }

    QCOMPARE(readBytes(path(u"autorun.inf"_s)), "old\r\n");
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {u"autorun.inf"_s});
}

#ifdef Q_OS_UNIX
// A failure path that closes the writer again must not meet the failure a second time. The
// folder goes away after the writer was opened, so the first close() fails.
void TestTextFiles::failedCloseIsFinal()
{
    QVERIFY(QDir(folder->path()).mkdir(u"gone"_s));
    const std::unique_ptr<TextWriter> writer = openTextWriter(path(u"gone/autorun.inf"_s));
    QVERIFY(writer->writeLine(u"[autorun]"_s));
    // A folder can be removed this way only when empty, so the open writer must have no named
    // entry in it at this point.
    QVERIFY(QDir(folder->path()).rmdir(u"gone"_s));

    QCOMPARE(failureOf([&] { writer->close(); }), QString::fromLatin1(NoSuchFile));
    QCOMPARE(failureOf([&] { writer->close(); }), u"<no failure>"_s);
}
#endif

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the definition.
QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
