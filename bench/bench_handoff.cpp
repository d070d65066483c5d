// What handing a load's file calls to the medium's worker costs: the file work of loading a
// small autorun.inf (opening the drive's root, opening and reading the file, closing both) on
// the platform seam directly, and the same through the worker, as the file services do it.
// The difference is the hand-off's cost per load.
#include "host/files/TextFiles.h"
#include "host/files/WorkerSeam.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray SmallAutorun = "[autorun]\r\nopen=setup.exe\r\nicon=disk.ico\r\n";

// Reads autorun.inf in a drive's root opened by `open`, once per iteration.
template<typename Open> void readEachIteration(benchmark::State &state, Open open)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"autorun.inf"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(SmallAutorun) != SmallAutorun.size()) {
        state.SkipWithError("cannot write the drive's autorun.inf");
        return;
    }
    file.close();
    const host::Drive drive {u'c', {}, folder.path()};
    qsizetype lines = 0;
    for ([[maybe_unused]] auto _ : state) {
        const std::unique_ptr<host::OpenedDrive> root = open(drive);
        const std::unique_ptr<host::TextReader> reader
            = host::textReader(root->openFile({"autorun.inf"}));
        QString line;
        while (reader->readLine(line))
            ++lines;
    }
    if (lines != 3 * qsizetype(state.iterations()))
        state.SkipWithError("the file did not read as its three lines");
}

void readSmallAutorunDirectly(benchmark::State &state)
{
    readEachIteration(state, [](const host::Drive &drive) { return host::openDrive(drive); });
}

void readSmallAutorunOnWorker(benchmark::State &state)
{
    const auto worker = std::make_shared<host::MediumWorker>();
    readEachIteration(state, [&](const host::Drive &drive) {
        return host::openDriveOn(worker, drive, std::make_shared<host::Listings>());
    });
}

} // namespace

BENCHMARK(readSmallAutorunDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(readSmallAutorunOnWorker)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
