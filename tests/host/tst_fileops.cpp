#include "TestFiles.h"
#include "host/Failure.h"
#include "host/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;
using namespace Qt::StringLiterals;

// Copying and deleting files at platform paths, in a fresh folder per test.
class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void copyReplaces();
    void copyOfLargeFile();
    void copyOntoItself();
    void copyRefuses_data();
    void copyRefuses();
    void copyReplacesLinkNotTarget();
    void copyOntoLinkToSource();
    void copyPermissions();

    void deleteRemovesFile();
    void deleteRemovesLinkItself();
    void deleteRefuses_data();
    void deleteRefuses();

private:
    QString path(const QString &name) const { return QDir(folder->path()).filePath(name); }
    QStringList entries() const
    {
        return QDir(folder->path())
            .entryList(
                QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> folder;
};

using namespace testfiles;

namespace {

struct stat statusOf(const QString &path)
{
    struct stat status
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

const QString NoSuchFileText = QString::fromLatin1(NoSuchFile);
const QString NotRegularFileText = QString::fromLatin1(NotRegularFile);

} // namespace

void TestFileOps::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(writeBytes(path(u"disk.ico"_s), "icon bytes"));
    QVERIFY(QDir(folder->path()).mkdir(u"folder"_s));
}

void TestFileOps::copyReplaces()
{
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "an older and longer icon"));

    copyFile(path(u"disk.ico"_s), path(u"Autorunc.ico"_s));

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
    QCOMPARE(entries(), (QStringList {u"Autorunc.ico"_s, u"disk.ico"_s, u"folder"_s}));
}

// Many reads and writes, and a size no single read covers.
void TestFileOps::copyOfLargeFile()
{
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 % 251);
    QVERIFY(writeBytes(path(u"big.ico"_s), content));

    copyFile(path(u"big.ico"_s), path(u"Autorunc.ico"_s));

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), content);
}

// Nothing is written: the file keeps its other names, which a replacement would part from it.
void TestFileOps::copyOntoItself()
{
    QCOMPARE(::link(QFile::encodeName(path(u"disk.ico"_s)).constData(),
                 QFile::encodeName(path(u"folder/hard.ico"_s)).constData()),
        0);
    QVERIFY(QFile::link(path(u"disk.ico"_s), path(u"folder/link.ico"_s)));

    copyFile(path(u"disk.ico"_s), path(u"disk.ico"_s));
    copyFile(path(u"folder/link.ico"_s), path(u"disk.ico"_s));

    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
    QCOMPARE(statusOf(path(u"disk.ico"_s)).st_nlink, nlink_t(2));
    QCOMPARE(statusOf(path(u"disk.ico"_s)).st_ino, statusOf(path(u"folder/hard.ico"_s)).st_ino);
}

void TestFileOps::copyRefuses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing source") << u"none.ico"_s << u"Autorunc.ico"_s << NoSuchFileText;
    QTest::newRow("source a directory") << u"folder"_s << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("source a FIFO") << u"fifo"_s << u"Autorunc.ico"_s << NotRegularFileText;
    QTest::newRow("destination folder missing")
        << u"disk.ico"_s << u"none/Autorunc.ico"_s << NoSuchFileText;
}

// Refused before anything is written: the old destination stays and nothing is left behind.
void TestFileOps::copyRefuses()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, description);
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    const QStringList before = entries();

    QCOMPARE(failureOf([&] { copyFile(path(source), path(destination)); }), description);

    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "old icon");
    QCOMPARE(entries(), before);
}

void TestFileOps::copyReplacesLinkNotTarget()
{
    QVERIFY(writeBytes(path(u"folder/target.ico"_s), "target"));
    QVERIFY(QFile::link(path(u"folder/target.ico"_s), path(u"Autorunc.ico"_s)));

    copyFile(path(u"disk.ico"_s), path(u"Autorunc.ico"_s));

    QVERIFY(!QFileInfo(path(u"Autorunc.ico"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"folder/target.ico"_s)), "target");
}

// A link to the source at the destination is not the source itself: it becomes a copy.
void TestFileOps::copyOntoLinkToSource()
{
    QVERIFY(QFile::link(path(u"disk.ico"_s), path(u"Autorunc.ico"_s)));

    copyFile(path(u"disk.ico"_s), path(u"Autorunc.ico"_s));

    QVERIFY(!QFileInfo(path(u"Autorunc.ico"_s)).isSymLink());
    QCOMPARE(readBytes(path(u"Autorunc.ico"_s)), "icon bytes");
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

// The copy takes the replaced file's mode, or a new file's, never the source's.
void TestFileOps::copyPermissions()
{
    QCOMPARE(::chmod(QFile::encodeName(path(u"disk.ico"_s)).constData(), 0600), 0);
    QVERIFY(writeBytes(path(u"Autorunc.ico"_s), "old icon"));
    QCOMPARE(::chmod(QFile::encodeName(path(u"Autorunc.ico"_s)).constData(), 0604), 0);
    const mode_t previous = ::umask(022);

    copyFile(path(u"disk.ico"_s), path(u"Autorunc.ico"_s));
    copyFile(path(u"disk.ico"_s), path(u"Autorund.ico"_s));

    ::umask(previous);
    QCOMPARE(statusOf(path(u"Autorunc.ico"_s)).st_mode & 0777, mode_t(0604));
    QCOMPARE(statusOf(path(u"Autorund.ico"_s)).st_mode & 0777, mode_t(0644));
}

void TestFileOps::deleteRemovesFile()
{
    deleteFile(path(u"disk.ico"_s));

    QCOMPARE(entries(), QStringList {u"folder"_s});
}

void TestFileOps::deleteRemovesLinkItself()
{
    QVERIFY(QFile::link(path(u"disk.ico"_s), path(u"Autorunc.ico"_s)));

    deleteFile(path(u"Autorunc.ico"_s));

    QCOMPARE(entries(), (QStringList {u"disk.ico"_s, u"folder"_s}));
    QCOMPARE(readBytes(path(u"disk.ico"_s)), "icon bytes");
}

void TestFileOps::deleteRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("missing") << u"none.ico"_s << NoSuchFileText;
    QTest::newRow("in a missing folder") << u"none/disk.ico"_s << NoSuchFileText;
    QTest::newRow("directory") << u"folder"_s << NotRegularFileText;
    QTest::newRow("FIFO") << u"fifo"_s << NotRegularFileText;
}

void TestFileOps::deleteRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    const QStringList before = entries();

    QCOMPARE(failureOf([&] { deleteFile(path(name)); }), description);

    QCOMPARE(entries(), before);
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
