#include "host/drives/linux/DriveLetters.h"
#include "host/drives/linux/MountTable.h"

#include <benchmark/benchmark.h>

namespace {

// A busy machine's mount table of 200 mounts: system file systems, snaps, containers'
// overlays, runtime tmpfs, and a few dozen sticks, disks and shares the user sees.
QByteArray mountTable()
{
    QByteArray text = "21 1 254:1 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n";
    int id = 22;
    // The id doubles as device minor and peer group, so no two rows share them; the parent is 21,
    // the root row. The first call starts "22 21 0:22 / /sys/fs/cgroup/unit0".
    const auto add
        = [&](const QByteArray &mountPoint, const char *fsType, const QByteArray &source) {
              text += QByteArray::number(id) + " 21 0:" + QByteArray::number(id) + " / "
                  + mountPoint + " rw,nosuid,relatime shared:" + QByteArray::number(id) + " - "
                  + fsType + ' ' + source + " rw\n";
              ++id;
          };
    for (int i = 0; i < 40; ++i)
        add("/sys/fs/cgroup/unit" + QByteArray::number(i), "cgroup2", "cgroup2");
    for (int i = 0; i < 40; ++i)
        add("/snap/app" + QByteArray::number(i) + "/1", "squashfs",
            "/dev/loop" + QByteArray::number(i));
    for (int i = 0; i < 40; ++i)
        add("/run/user/1000/doc" + QByteArray::number(i), "tmpfs", "tmpfs");
    for (int i = 0; i < 30; ++i)
        add("/var/lib/docker/overlay2/" + QByteArray::number(i) + "/merged", "overlay", "overlay");
    // The text holds a backslash and 040, mountinfo's octal escape for a space in a path.
    for (int i = 0; i < 30; ++i)
        add("/media/ann/STICK\\040" + QByteArray::number(i), "vfat",
            "/dev/sd" + QByteArray::number(i));
    // 19, not 20: with the root row, 1 + 40 + 40 + 40 + 30 + 30 + 19 makes 200.
    for (int i = 0; i < 19; ++i)
        add("/srv/share" + QByteArray::number(i), "cifs", "//nas/share" + QByteArray::number(i));
    return text;
}

void buildDriveList(benchmark::State &state)
{
    const QByteArray text = mountTable();
    const host::DiskLabels labels {{QStringLiteral("SYSTEM"), QStringLiteral("/dev/nvme0n1p2")}};
    const auto isDirectory = [](const QString &) { return true; };
    for ([[maybe_unused]] auto _ : state) {
        // New in each iteration, so no update starts from letters given earlier.
        host::DriveLetters letters;
        benchmark::DoNotOptimize(
            letters.update(host::driveVolumes(host::parseMountInfo(text), labels, isDirectory)));
    }
}

} // namespace

BENCHMARK(buildDriveList)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
