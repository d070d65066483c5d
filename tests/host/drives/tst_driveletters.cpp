/*
 * Checks how DriveLetters hands out letters as mounts come and go. Each row of letters_data() is a
 * series of mount lists fed to one DriveLetters object, whose answer is compared after every step,
 * so later steps depend on what it remembers of earlier ones. Mounts and drives are written as
 * short texts, which volume() and the loop in letters() translate.
 */
#include "host/drives/linux/DriveLetters.h"

#include <QTest>

using namespace host;
using namespace Qt::StringLiterals;

// Each step is the mounts present then, "mount point|medium|label"; each expected step the
// drives listed, "letter:mount point".
using Steps = QList<QStringList>;

class TestDriveLetters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void letters_data();
    void letters();
    void keepsDrivesUpToDate();
};

namespace {

// The text has the medium before the label while Volume takes the label first, hence the order 0,
// 2, 1. Parts left out become empty: "/media/a||STICK" has a label but no medium.
Volume volume(const QString &text)
{
    const QStringList parts = text.split(u'|');
    return {parts.value(0), parts.value(2), parts.value(1)};
}

// Gives the root and `count` more mounts. Numbers are padded to two digits so that the order of
// the names is that of the numbers: m02 comes before m10.
QStringList many(int count)
{
    QStringList mounts {u"/"_s};
    for (int i = 0; i < count; ++i)
        mounts << u"/media/m%1|/dev/sd%2"_s.arg(i, 2, 10, QLatin1Char('0')).arg(i);
    return mounts;
}

// Expects `mounts` to begin with the root and to be in order already. The letters d to z serve 23
// mounts, and any after those are left out.
QStringList lettered(const QStringList &mounts)
{
    QStringList drives {u"c:/"_s};
    char16_t letter = u'd';
    for (qsizetype i = 1; i < mounts.size() && letter <= u'z'; ++i)
        drives << QString(QChar(letter++)) + u':' + mounts[i].section(u'|', 0, 0);
    return drives;
}

} // namespace

void TestDriveLetters::letters_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Steps>("expected");

    QTest::newRow("start order")
        << Steps {{u"/media/b"_s, u"/mnt/x"_s, u"/"_s, u"/media/a"_s, u"/data"_s}}
        << Steps {{u"c:/"_s, u"d:/data"_s, u"e:/media/a"_s, u"f:/media/b"_s, u"g:/mnt/x"_s}};
    // The order is that of the UTF-8 bytes. By UTF-16 units the last two would swap, as the
    // surrogate 0xD83D is less than 0xFF21.
    QTest::newRow("byte order") << Steps {{u"/"_s, u"/media/b"_s, u"/media/\u00e4"_s, u"/media/B"_s,
        u"/media/a"_s, u"/media/\U0001F4BE"_s, u"/media/\uFF21"_s}}
                                << Steps {{u"c:/"_s, u"d:/media/B"_s, u"e:/media/a"_s,
                                       u"f:/media/b"_s, u"g:/media/\u00e4"_s, u"h:/media/\uFF21"_s,
                                       u"i:/media/\U0001F4BE"_s}};
    QTest::newRow("letters stay") << Steps {{u"/"_s, u"/media/b"_s},
        {u"/"_s, u"/media/a"_s, u"/media/b"_s}}
                                  << Steps {{u"c:/"_s, u"d:/media/b"_s},
                                         {u"c:/"_s, u"d:/media/b"_s, u"e:/media/a"_s}};
    // Once a is gone d: is free, so x gets it; e: and f: are still in use, so y gets g:.
    QTest::newRow("lowest free letter")
        << Steps {{u"/"_s, u"/media/a"_s, u"/media/b"_s, u"/media/c"_s},
               {u"/"_s, u"/media/b"_s, u"/media/c"_s},
               {u"/"_s, u"/media/b"_s, u"/media/c"_s, u"/media/x|/dev/sdx"_s, u"/media/y"_s}}
        << Steps {{u"c:/"_s, u"d:/media/a"_s, u"e:/media/b"_s, u"f:/media/c"_s},
               {u"c:/"_s, u"e:/media/b"_s, u"f:/media/c"_s},
               {u"c:/"_s, u"d:/media/x"_s, u"e:/media/b"_s, u"f:/media/c"_s, u"g:/media/y"_s}};
    // z sits on the device that had d: and gets it back, although 0 comes first in order.
    QTest::newRow("comes back by device")
        << Steps {{u"/"_s, u"/media/a|/dev/sdb1"_s, u"/media/b|/dev/sdc1"_s},
               {u"/"_s, u"/media/b|/dev/sdc1"_s},
               {u"/"_s, u"/media/0|/dev/sdd1"_s, u"/media/b|/dev/sdc1"_s, u"/media/z|/dev/sdb1"_s}}
        << Steps {{u"c:/"_s, u"d:/media/a"_s, u"e:/media/b"_s}, {u"c:/"_s, u"e:/media/b"_s},
               {u"c:/"_s, u"d:/media/z"_s, u"e:/media/b"_s, u"f:/media/0"_s}};
    QTest::newRow("comes back by label")
        << Steps {{u"/"_s, u"/media/a||STICK"_s, u"/media/b||CARD"_s},
               {u"/"_s, u"/media/b||CARD"_s},
               {u"/"_s, u"/media/0||OTHER"_s, u"/media/b||CARD"_s, u"/media/z||STICK"_s}}
        << Steps {{u"c:/"_s, u"d:/media/a"_s, u"e:/media/b"_s}, {u"c:/"_s, u"e:/media/b"_s},
               {u"c:/"_s, u"d:/media/z"_s, u"e:/media/b"_s, u"f:/media/0"_s}};
    // Both sticks had the label USB, so only the device tells that x is the one that had e:.
    QTest::newRow("device before label")
        << Steps {{u"/"_s, u"/media/a|/dev/sdb1|USB"_s, u"/media/b|/dev/sdc1|USB"_s}, {u"/"_s},
               {u"/"_s, u"/media/x|/dev/sdc1|USB"_s}}
        << Steps {{u"c:/"_s, u"d:/media/a"_s, u"e:/media/b"_s}, {u"c:/"_s},
               {u"c:/"_s, u"e:/media/x"_s}};
    // n took d: while a was away and keeps it, so a has to move on to e:.
    QTest::newRow("old letter taken")
        << Steps {{u"/"_s, u"/media/a|/dev/sdb1"_s}, {u"/"_s, u"/media/n|/dev/sdc1"_s},
               {u"/"_s, u"/media/a|/dev/sdb1"_s, u"/media/n|/dev/sdc1"_s}}
        << Steps {{u"c:/"_s, u"d:/media/a"_s}, {u"c:/"_s, u"d:/media/n"_s},
               {u"c:/"_s, u"d:/media/n"_s, u"e:/media/a"_s}};
    const QStringList crowd = many(25);
    QStringList thinned = crowd;
    thinned.removeAt(1);
    QStringList afterThinning = lettered(crowd);
    // Removing m00 frees d:, which goes to crowd[24], the mount m23 and the first one that had no
    // letter. m24 still gets none.
    afterThinning[1] = u"d:"_s + crowd[24].section(u'|', 0, 0);
    QTest::newRow("past z") << Steps {crowd, thinned} << Steps {lettered(crowd), afterThinning};
}

void TestDriveLetters::letters()
{
    QFETCH(Steps, steps);
    QFETCH(Steps, expected);

    // Made once for all steps, since it carries the memory of letters from one update to the next.
    DriveLetters letters;
    for (qsizetype step = 0; step < steps.size(); ++step) {
        QList<Volume> volumes;
        for (const QString &text : std::as_const(steps[step]))
            volumes << volume(text);
        QStringList drives;
        for (const Drive &drive : letters.update(volumes))
            drives << QString(drive.letter) + u':' + drive.mountPoint;
        QCOMPARE(drives, expected[step]);
    }
}

// A mount that stays keeps its letter but shows its label and device as they are now.
void TestDriveLetters::keepsDrivesUpToDate()
{
    DriveLetters letters;
    letters.update({volume(u"/"_s), {u"/media/a"_s, u"OLD"_s, u"/dev/sdb1"_s, 17}});
    const QList<Drive> drives
        = letters.update({volume(u"/"_s), {u"/media/a"_s, u"NEW"_s, u"/dev/sdb1"_s, 18}});
    // Entry 0 is c:. value() gives a default Drive if the list is too short, so the comparison
    // fails instead of reading past the end.
    QCOMPARE(drives.value(1), (Drive {u'd', u"NEW"_s, u"/media/a"_s, 18}));
}

QTEST_GUILESS_MAIN(TestDriveLetters)
#include "tst_driveletters.moc"
