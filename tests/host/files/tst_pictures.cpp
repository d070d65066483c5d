#include "TestFiles.h"
#include "host/Failure.h"
#include "host/desktop/ProcessSettings.h"
#include "host/files/DriveFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace host;
using namespace Qt::StringLiterals;

// Pictures for the 32 x 32 preview, read through the file services from drive e:. The icons
// are built here byte by byte, so each test states exactly what the file's directory claims
// and what it holds.
class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void loadsByContent_data();
    void loadsByContent();
    void choosesPreviewSize_data();
    void choosesPreviewSize();
    void refusesHugeClaims_data();
    void refusesHugeClaims();
    void refuses_data();
    void refuses();
    void notAPicture_data();
    void notAPicture();
    void truncatedIcon();
    void refusesKernelFiles_data();
    void refusesKernelFiles();
    void loadsALargeIcon();
    void refusesFileLargerThanAPicture();

private:
    QString path(const QString &name) const { return drive->path(name); }
    QImage load(const QString &name) { return drive->files.loadPicture(u"e:\\"_s + name); }
    QString failureOf(const QString &name)
    {
        return testfiles::failureOf([&] { load(name); });
    }

    std::unique_ptr<testfiles::DriveFolder> drive;
};

using namespace testfiles;

namespace {

struct IconImage
{
    int edge; // as the directory claims it; 256 is stored as 0
    QByteArray data;
};
using IconImages = QList<IconImage>;

// An uncompressed 32-bit image as an .ico stores it: the header claims twice the height, for
// the colour rows and the transparency mask that follows them.
IconImage bitmapImage(int edge)
{
    QByteArray data(40, 0);
    qToLittleEndian<quint32>(40, data.data());
    qToLittleEndian<quint32>(quint32(edge), data.data() + 4);
    qToLittleEndian<quint32>(quint32(2 * edge), data.data() + 8);
    qToLittleEndian<quint16>(1, data.data() + 12);
    qToLittleEndian<quint16>(32, data.data() + 14);
    data += QByteArray(qsizetype(edge) * edge * 4, '\x7F');
    data += QByteArray(qsizetype(edge + 31) / 32 * 4 * edge, 0);
    return {edge, data};
}

QByteArray png(int width, int height)
{
    return pictureBytes(Qt::darkCyan, {width, height});
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// A valid PNG whose header claims a size its data does not have.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    constexpr qsizetype HeaderChunk = 12; // signature, then the IHDR chunk's length
    QByteArray bytes = png(1, 1);
    qToBigEndian(width, bytes.data() + HeaderChunk + 4);
    qToBigEndian(height, bytes.data() + HeaderChunk + 8);
    qToBigEndian(crc32(QByteArrayView(bytes).sliced(HeaderChunk, 17)), bytes.data() + 29);
    return bytes;
}

// A PNG of `edge` x `edge` whose last data chunk is damaged, so that a reader decodes most of
// the image before it fails.
QByteArray pngDamagedAtEnd(int edge)
{
    const auto chunk = [](QByteArrayView type, QByteArrayView data) {
        QByteArray bytes(4, 0);
        qToBigEndian(quint32(data.size()), bytes.data());
        bytes += type.toByteArray() + data.toByteArray() + QByteArray(4, 0);
        qToBigEndian(crc32(QByteArrayView(bytes).sliced(4, 4 + data.size())),
            bytes.data() + bytes.size() - 4);
        return bytes;
    };
    QByteArray header(13, 0); // 8-bit RGBA
    qToBigEndian(quint32(edge), header.data());
    qToBigEndian(quint32(edge), header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    // Rows of transparent pixels, each after its filter byte; qCompress puts the length first.
    const QByteArray stream = qCompress(QByteArray(qsizetype(1 + 4 * edge) * edge, 0)).sliced(4);
    QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header);
    constexpr qsizetype ChunkSize = 1024;
    for (qsizetype at = 0; at < stream.size(); at += ChunkSize)
        bytes += chunk(
            "IDAT", QByteArrayView(stream).sliced(at, std::min(ChunkSize, stream.size() - at)));
    bytes[bytes.size() - 1] = char(~bytes[bytes.size() - 1]);
    return bytes + chunk("IEND", {});
}

// An .ico file: its directory, then the images in the same order. `claimed` overrides the
// number of images the directory says it holds.
QByteArray icon(const IconImages &images, int claimed = -1)
{
    QByteArray header(6, 0);
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(quint16(claimed >= 0 ? claimed : images.size()), header.data() + 4);
    QByteArray directory;
    QByteArray data;
    const qsizetype firstOffset = header.size() + 16 * images.size();
    for (const IconImage &image : images) {
        QByteArray entry(16, 0);
        entry[0] = entry[1] = char(image.edge >= 256 ? 0 : image.edge);
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(quint32(image.data.size()), entry.data() + 8);
        qToLittleEndian<quint32>(quint32(firstOffset + data.size()), entry.data() + 12);
        directory += entry;
        data += image.data;
    }
    return header + directory + data;
}

// An .ico file whose directory lists `count` images, all of them the one image it holds.
QByteArray iconRepeating(const IconImage &image, int count)
{
    const QByteArray single = icon({image});
    QByteArray entry = single.sliced(6, 16);
    qToLittleEndian<quint32>(quint32(6 + 16 * count), entry.data() + 12);
    QByteArray bytes = single.first(6);
    qToLittleEndian<quint16>(quint16(count), bytes.data() + 4);
    for (int i = 0; i < count; ++i)
        bytes += entry;
    return bytes + image.data;
}

} // namespace

void TestPictures::initTestCase()
{
    host::applyProcessSettings();
}

void TestPictures::init()
{
    drive = std::make_unique<DriveFolder>();
    QVERIFY(drive->isValid());
}

void TestPictures::loadsByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");

    QTest::newRow("PNG") << u"disk.png"_s << png(20, 10) << QSize(20, 10);
    QTest::newRow("PNG named .ico") << u"disk.ico"_s << png(20, 10) << QSize(20, 10);
    QTest::newRow("icon named .png") << u"disk.png"_s << icon({bitmapImage(16)}) << QSize(16, 16);
    QTest::newRow("icon without a suffix") << u"disk"_s << icon({bitmapImage(16)}) << QSize(16, 16);
}

void TestPictures::loadsByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QVERIFY(writeBytes(path(name), content));

    QCOMPARE(load(name).size(), size);
}

void TestPictures::choosesPreviewSize_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("edge");

    QTest::newRow("exact size") << icon({bitmapImage(16), bitmapImage(48), bitmapImage(32)}) << 32;
    QTest::newRow("smallest larger")
        << icon({bitmapImage(64), bitmapImage(16), bitmapImage(48)}) << 48;
    QTest::newRow("largest smaller") << icon({bitmapImage(16), bitmapImage(24)}) << 24;
    QTest::newRow("256 stored as 0") << icon({bitmapImage(16), {256, png(256, 256)}}) << 256;
    QTest::newRow("PNG images") << icon({{16, png(16, 16)}, {32, png(32, 32)}}) << 32;
    QTest::newRow("directory claims images the file lacks") << icon({bitmapImage(16)}, 4) << 16;
    QByteArray cut = icon({bitmapImage(16), bitmapImage(48), bitmapImage(32)});
    cut.chop(100);
    QTest::newRow("best image cut short: the next best") << cut << 48;
}

void TestPictures::choosesPreviewSize()
{
    QFETCH(QByteArray, content);
    QFETCH(int, edge);
    QVERIFY(writeBytes(path(u"disk.ico"_s), content));

    QCOMPARE(load(u"disk.ico"_s).size(), QSize(edge, edge));
}

void TestPictures::refusesHugeClaims_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("overLimit");

    // 36 MB: within what Qt allows by itself, so only the program's own limit refuses it.
    QTest::newRow("PNG claiming 3000 x 3000") << u"disk.png"_s << pngClaiming(3000, 3000) << true;
    QTest::newRow("icon's PNG claiming 65535 x 65535")
        << u"disk.ico"_s << icon({{256, pngClaiming(65535, 65535)}}) << true;
    QTest::newRow("icon's PNG claiming 3000 x 3000")
        << u"disk.ico"_s << icon({{256, pngClaiming(3000, 3000)}}) << true;
    IconImage bitmap = bitmapImage(1);
    qToLittleEndian<quint32>(65535, bitmap.data.data() + 4);
    qToLittleEndian<quint32>(2 * 65535, bitmap.data.data() + 8);
    QTest::newRow("icon's bitmap claiming 65535 x 65535")
        << u"disk.ico"_s << icon({{256, bitmap.data}}) << false;
}

// Refused from the header, before anything of the claimed size is allocated.
void TestPictures::refusesHugeClaims()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, overLimit);
    QVERIFY(writeBytes(path(name), content));
    if (overLimit)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"allocation limit"_s));

    QVERIFY(failureOf(name) != u"<no failure>"_s);
}

void TestPictures::refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing") << u"none.ico"_s << Failure::noSuchFile().description();
    QTest::newRow("directory") << u"folder"_s << QString::fromLatin1(NotRegularFile);
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO without a writer") << u"fifo"_s << QString::fromLatin1(NotRegularFile);
#endif
}

void TestPictures::refuses()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QVERIFY(QDir(path({})).mkdir(u"folder"_s));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
#endif

    QCOMPARE(failureOf(name), description);
}

void TestPictures::notAPicture_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("[autorun]\r\nicon=disk.ico\r\n");
    QTest::newRow("icon directory without images") << icon({});
    // Each copy decodes mostly before it fails: trying them all would take over an hour.
    QTest::newRow("65535 copies of an image damaged at its end")
        << iconRepeating({256, pngDamagedAtEnd(2000)}, 65535);
}

// Refused with a description a user can read.
void TestPictures::notAPicture()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeBytes(path(u"disk.ico"_s), content));

    const QString description = failureOf(u"disk.ico"_s);
    QVERIFY(description != u"<no failure>"_s);
    QVERIFY(!description.isEmpty());
}

// Cut anywhere, an icon gives a clean failure or a whole image: none while its first image is
// cut short, that one from the end of its data on.
void TestPictures::truncatedIcon()
{
    const IconImage first = bitmapImage(16);
    const QByteArray whole = icon({first, bitmapImage(32)});
    const qsizetype firstEnd = 6 + 2 * 16 + first.data.size();
    QList<qsizetype> cuts {firstEnd - 1, firstEnd};
    for (qsizetype length = 0; length < whole.size(); length += length < 128 ? 1 : 61)
        cuts << length;
    for (const qsizetype length : std::as_const(cuts)) {
        QVERIFY(writeBytes(path(u"disk.ico"_s), whole.first(length)));
        QString outcome = u"failure"_s;
        try {
            const QSize size = load(u"disk.ico"_s).size();
            outcome = u"%1 x %2"_s.arg(size.width()).arg(size.height());
        } catch (const Failure &) { }
        const QString expected = length < firstEnd ? u"failure"_s : u"16 x 16"_s;
        QVERIFY2(
            outcome == expected, qPrintable(u"cut at %1 bytes: %2"_s.arg(length).arg(outcome)));
    }
}

void TestPictures::refusesKernelFiles_data()
{
    QTest::addColumn<QString>("file");

    // A regular file whose read blocks until the kernel logs something: never read at all.
    QTest::newRow("/proc/kmsg") << u"c:\\proc\\kmsg"_s;
    QTest::newRow("/proc/self/status") << u"c:\\PROC\\self\\status"_s;
    QTest::newRow("/sys/kernel/uevent_seqnum") << u"c:\\sys\\kernel\\uevent_seqnum"_s;
    QTest::newRow("/dev/zero") << u"c:\\dev\\zero"_s;
}

// Files on the system's kernel interfaces are no pictures, refused at once.
void TestPictures::refusesKernelFiles()
{
    QFETCH(QString, file);
#ifndef Q_OS_LINUX
    QSKIP("Linux's own kernel interfaces");
#endif
    if (!QFileInfo::exists(u"/"_s + QString(file).mid(3).replace(u'\\', u'/').toLower()))
        QSKIP("not on this system");
    host::DriveFiles files;
    files.setDrives({{u'c', {}, u"/"_s}});

    QCOMPARE(testfiles::failureOf([&] { files.loadPicture(file); }),
        QString::fromLatin1(NotRegularFile));
}

// A real icon of many large images, as icon tools make them: 19 uncompressed images of
// 256 x 256, about 5 MiB. ImageMagick's convert makes it here, so no large file is kept.
void TestPictures::loadsALargeIcon()
{
#ifndef Q_OS_UNIX
    QSKIP("ImageMagick's convert is run on the build machine's side only");
#endif
    const QString convert = QStandardPaths::findExecutable(u"convert"_s);
    if (convert.isEmpty())
        QSKIP("ImageMagick's convert is not installed (imagemagick)");
    constexpr int Images = 19;
    QProcess process;
    process.start(convert,
        {u"-size"_s, u"256x256"_s, u"xc:SteelBlue"_s, u"-duplicate"_s, QString::number(Images - 1),
            u"-compress"_s, u"none"_s, path(u"large.ico"_s)});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFileInfo(path(u"large.ico"_s)).size() > qint64(Images) * 256 * 256 * 4);

    QImage image;
    QCOMPARE(testfiles::failureOf([&] { image = load(u"large.ico"_s); }), u"<no failure>"_s);

    QCOMPARE(image.size(), QSize(256, 256));
    QCOMPARE(image.pixelColor(128, 128).rgb(), QColor(u"steelblue"_s).rgb());
}

// Far more than any icon: refused without being read whole.
void TestPictures::refusesFileLargerThanAPicture()
{
    QVERIFY(writeBytes(path(u"disk.png"_s), png(16, 16)));
    QFile file(path(u"disk.png"_s));
    QVERIFY(file.resize(qint64(128) * 1024 * 1024));

    QCOMPARE(failureOf(u"disk.png"_s), u"The picture file is too large"_s);
}

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
