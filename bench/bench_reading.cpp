#include "editor/Rules.h"
#include "host/files/TextFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype FileSize = qsizetype(20) * 1024 * 1024;

// An autorun.inf of about 20 MiB in which every line is one the reading rules accept.
QByteArray validLines()
{
    const QByteArray block = "[autorun]\r\n"
                             "open=Setup\\Install.exe /auto\r\n"
                             "ICON=Icons\\Drive.ico\r\n"
                             "icon=d:\\Pictures\\Disk Icons\\Removable.ico\r\n"
                             "OPEN=setup.exe\r\n";
    QByteArray file;
    // The loop stops less than one block past FileSize, so this room suffices and the array never
    // regrows.
    file.reserve(FileSize + block.size());
    while (file.size() < FileSize)
        file += block;
    return file;
}

void readAndClassify(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"autorun.inf"_s);
    const QByteArray bytes = validLines();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the autorun file");
        return;
    }
    // QFile buffers writes; closing flushes the tail, so the reader finds the whole file.
    file.close();

    const QString drive = u"c: [x]"_s;
    for ([[maybe_unused]] auto _ : state) {
        const std::unique_ptr<host::TextReader> reader = host::openTextReader(path);
        qsizetype accepted = 0;
        QString text;
        while (reader->readLine(text)) {
            const editor::AutorunLine line = editor::ReadAutorunLine(text, drive);
            // The comparison adds 1 or 0. The count and each value go to DoNotOptimize, so the
            // compiler cannot drop the work as unused.
            accepted += line.kind != editor::AutorunLine::Unknown;
            benchmark::DoNotOptimize(line.value.data());
        }
        benchmark::DoNotOptimize(accepted);
    }
    // Uses the real size, which can slightly exceed FileSize.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(readAndClassify)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
