#include "host/desktop/Readme.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The files named `name` below `folder`.
QStringList filesNamed(const QString &folder, const QString &name)
{
    QStringList found;
    QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        found << files.next();
    return found;
}

} // namespace

// readme.txt as the about box finds it from the program's folder: in the build tree
// (TARNWICK_BUILT, the folder of the program built there), and where the build installs
// them both (TARNWICK_INSTALLED, the prefix that the fixture readme_install installs into).
class TestReadme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inTheBuildTree();
    void whereInstalled();
    void noneBesideAProgramAlone();
};

void TestReadme::inTheBuildTree()
{
    const QString built = qEnvironmentVariable("TARNWICK_BUILT");
    if (built.isEmpty())
        QSKIP("TARNWICK_BUILT names no build tree: run by CTest");
    QCOMPARE(host::readmeFile(built), built + u"/readme.txt"_s);
}

void TestReadme::whereInstalled()
{
    const QString prefix = qEnvironmentVariable("TARNWICK_INSTALLED");
    if (prefix.isEmpty())
        QSKIP("TARNWICK_INSTALLED names no install: run by CTest");
    const QStringList programs
        = filesNamed(prefix, u"tarnwick"_s) + filesNamed(prefix, u"tarnwick.exe"_s);
    const QStringList readmes = filesNamed(prefix, u"readme.txt"_s);
    QCOMPARE(programs.size(), 1);
    QCOMPARE(readmes.size(), 1);
    QCOMPARE(host::readmeFile(QFileInfo(programs.first()).path()), readmes.first());
}

void TestReadme::noneBesideAProgramAlone()
{
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(host::readmeFile(folder.path()), QString());
}

QTEST_GUILESS_MAIN(TestReadme)
#include "tst_readme.moc"
