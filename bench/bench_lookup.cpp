// Case-insensitive lookup against a crafted medium: 50 000 distinct icon paths that load
// nothing, beside 20 000 files in the drive's root. Each missing name is looked up in a
// listing of the folder; the folder is listed once per operation, so the cost grows with the
// file, not with its lines times the folder's size.

#include "FolderHost.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int FolderFiles = 20000;
constexpr int IconPaths = 50000;

// 20 000 files named File00000.txt..., and an autorun.inf naming as many missing icons in
// other spellings, so every one of them is looked up in the folder's listing.
bool prepareDrive(const QTemporaryDir &folder)
{
    for (int i = 0; i < FolderFiles; ++i) {
        if (!writeFile(folder.filePath(u"File%1.txt"_s.arg(i, 5, 10, QChar(u'0'))), {}))
            return false;
    }
    QByteArray autorun = "[autorun]\r\n";
    for (int i = 0; i < IconPaths; ++i)
        autorun += "icon=FILE" + QByteArray::number(i) + ".ICO\r\n";
    return writeFile(folder.filePath(u"autorun.inf"_s), autorun);
}

// The whole load, as the program does it when the drive is selected.
void loadUnloadableIcons(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!prepareDrive(folder)) {
        state.SkipWithError("cannot prepare the drive");
        return;
    }
    const PlainFields fields = loadEachIteration(state, folder.path());
    // The reading rules give the path as the file's last icon line names it, in lower case.
    if (fields.icon().compare(u"c:\\FILE%1.ICO"_s.arg(IconPaths - 1), Qt::CaseInsensitive) != 0)
        state.SkipWithError("the drive did not load");
}

// The host's part alone: each path looked up once within one operation.
void lookUpUnloadableIcons(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!prepareDrive(folder)) {
        state.SkipWithError("cannot prepare the drive");
        return;
    }
    host::DriveFiles files;
    files.setDrives({{u'c', u"x"_s, folder.path()}});
    QStringList paths;
    for (int i = 0; i < IconPaths; ++i)
        paths << u"c:\\FILE%1.ICO"_s.arg(i);
    for ([[maybe_unused]] auto _ : state) {
        const host::DriveHold<host::DriveFiles> hold(files);
        int failed = 0;
        for (const QString &path : paths)
            host::skipOnFailure([&] {
                ++failed;
                files.loadPicture(path);
            });
        benchmark::DoNotOptimize(failed);
    }
}

} // namespace

BENCHMARK(loadUnloadableIcons)->Unit(benchmark::kMillisecond);
BENCHMARK(lookUpUnloadableIcons)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
