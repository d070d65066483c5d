// The mount table as media can shape it (labels and mount point names come from the medium),
// through the parser, the choice of drives and the drive letters.
//
// Input: one or more mountinfo texts separated by NUL bytes, read one after another as the
// table changes while the program runs. Lines "#label NAME<tab>DEVICE" anywhere give the disk
// labels for all of them (the parser skips them as malformed).

#include "editor/Rules.h"
#include "fuzz/Check.h"
#include "fuzz/Target.h"
#include "host/drives/linux/DriveLetters.h"
#include "host/drives/linux/MountTable.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

constexpr qsizetype MaxTables = 4;
constexpr qsizetype Letters = 'z' - 'c' + 1;

host::DiskLabels labelsIn(QByteArrayView input)
{
    host::DiskLabels labels;
    for (const QByteArray &line : input.toByteArray().replace('\0', '\n').split('\n')) {
        if (!line.startsWith("#label "))
            continue;
        const QList<QByteArray> parts = line.mid(7).split('\t');
        if (parts.size() == 2)
            labels.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
    }
    return labels;
}

void checkRules(const host::Drive &drive)
{
    const QString entry = host::DriveEntry(drive);
    FUZZ_CHECK(entry.size() >= 2 && entry[0] == drive.letter && entry[1] == u':', entry);
    FUZZ_CHECK(editor::WindowTitle(entry).endsWith(QLatin1String(" - Tarnwick")), entry);
    FUZZ_CHECK(editor::AutorunPath(entry) == entry.left(2) + QLatin1String("\\autorun.inf"), entry);
    FUZZ_CHECK(editor::IsRootAutorunIcon(
                   entry.left(2) + u'\\' + editor::AutorunIconName(entry).toLower(), entry),
        entry);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const host::DiskLabels labels = labelsIn(input);
    // A mount point ending in ".txt" stands for a file bind-mounted over a file.
    const auto isDirectory
        = [](const QString &mountPoint) { return !mountPoint.endsWith(QLatin1String(".txt")); };

    host::DriveLetters letters;
    QHash<QString, QChar> letterOf; // by mount point, from the last table
    QHash<QString, QString> deviceOf;
    qsizetype tables = 0;
    for (qsizetype start = 0; start <= input.size() && tables < MaxTables; ++tables) {
        qsizetype end = input.indexOf('\0', start);
        if (end < 0)
            end = input.size();
        const QByteArrayView text = input.sliced(start, end - start);
        start = end + 1;

        const QList<host::Volume> volumes
            = host::driveVolumes(host::parseMountInfo(text), labels, isDirectory);
        const QList<host::Drive> drives = letters.update(volumes);

        FUZZ_CHECK(!volumes.isEmpty() && volumes.first().mountPoint == QLatin1String("/"),
            "no root volume");
        FUZZ_CHECK(drives.size() == std::min(volumes.size(), Letters),
            volumes.size() << "volumes," << drives.size() << "drives");
        FUZZ_CHECK(drives.first().letter == u'c' && drives.first().mountPoint == u'/',
            drives.first().letter << drives.first().mountPoint);
        QSet<QString> mountPoints;
        for (qsizetype i = 0; i < drives.size(); ++i) {
            const host::Drive &drive = drives[i];
            FUZZ_CHECK(drive.letter >= u'c' && drive.letter <= u'z', drive.letter);
            // In letter order, so each letter once.
            FUZZ_CHECK(i == 0 || drives[i - 1].letter < drive.letter,
                drives[i - 1].letter << drive.letter);
            FUZZ_CHECK(!drive.mountPoint.isEmpty(), drive.letter << "has no mount point");
            FUZZ_CHECK(!mountPoints.contains(drive.mountPoint), drive.mountPoint);
            mountPoints.insert(drive.mountPoint);
            checkRules(drive);
        }

        // Each drive is the volume at its mount point, device and all.
        QHash<QString, quint64> deviceAt;
        for (const host::Volume &volume : volumes)
            deviceAt.insert(volume.mountPoint, volume.device);
        for (const host::Drive &drive : drives)
            FUZZ_CHECK(drive.device == deviceAt.value(drive.mountPoint), drive.mountPoint);

        // A medium that stays mounted keeps its letter.
        QHash<QString, QString> devices;
        for (const host::Volume &volume : volumes)
            devices.insert(volume.mountPoint, volume.medium);
        QHash<QString, QChar> letterNow;
        for (const host::Drive &drive : drives)
            letterNow.insert(drive.mountPoint, drive.letter);
        for (auto it = letterOf.cbegin(); it != letterOf.cend(); ++it) {
            if (devices.contains(it.key()) && devices.value(it.key()) == deviceOf.value(it.key()))
                FUZZ_CHECK(letterNow.value(it.key()) == it.value(),
                    it.key() << "moved from" << it.value() << "to" << letterNow.value(it.key()));
        }
        letterOf = letterNow;
        deviceOf = devices;
    }
    return 0;
}
