#include "FolderHost.h"
#include "editor/Editor.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype LargeFile = qsizetype(20) * 1024 * 1024;
constexpr qsizetype NormalFile = qsizetype(63) * 1024;
constexpr qsizetype OneLineFile = qsizetype(400) * 1024 * 1024;

// An autorun.inf of about `size` bytes of valid lines naming two pictures in the drive's root.
bool prepareDrive(const QTemporaryDir &folder, qsizetype size)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(folder.filePath(u"disk.png"_s)))
        return false;
    picture.fill(Qt::darkMagenta);
    if (!picture.save(folder.filePath(u"Drive.png"_s)))
        return false;

    const QByteArray block = "[autorun]\r\n"
                             "open=Setup\\Install.exe /auto\r\n"
                             "icon=disk.png\r\n"
                             "ICON=Drive.png\r\n"
                             "OPEN=setup.exe\r\n";
    QByteArray file;
    file.reserve(size + block.size());
    while (file.size() + block.size() <= size)
        file += block;
    return writeFile(folder.filePath(u"autorun.inf"_s), file);
}

void loadDriveOf(benchmark::State &state, qsizetype size)
{
    QTemporaryDir folder;
    if (!prepareDrive(folder, size)) {
        state.SkipWithError("cannot prepare the drive");
        return;
    }
    const PlainFields fields = loadEachIteration(state, folder.path());
    if (fields.run() != u"setup.exe"_s || fields.icon() != u"c:\\drive.png"_s)
        state.SkipWithError("the drive did not load");
    state.SetBytesProcessed(
        state.iterations() * QFileInfo(folder.filePath(u"autorun.inf"_s)).size());
}

void loadLargeDrive(benchmark::State &state)
{
    loadDriveOf(state, LargeFile);
}

// An autorun.inf of a size that real media hold.
void loadNormalDrive(benchmark::State &state)
{
    loadDriveOf(state, NormalFile);
}

// The process's peak resident memory in KiB since it was last reset, or -1.
qint64 peakResidentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the peak start again from what the process holds now.
bool resetPeakResident()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The peak resident memory of one LoadDrive, in KiB above what the process held before it.
qint64 loadPeakKiB(editor::Editor &editor)
{
    if (!resetPeakResident())
        return -1;
    const qint64 before = peakResidentKiB();
    editor.LoadDrive();
    return peakResidentKiB() - before;
}

// A 400 MiB autorun.inf of one line ("ICON=" and then no line end) costs time to pass over,
// but no more memory than loading an empty file: the figure is peakAboveEmptyKiB, the peak
// resident memory of its load less that of an empty file's (0 when the memory the process
// already holds is enough for both).
void loadOneLongLine(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"autorun.inf"_s);
    FolderHost host(folder.path());
    PlainFields fields;
    editor::Editor editor(fields, host);
    // Once beforehand, so that what any first load sets up counts for neither.
    if (!writeFile(path, {}) || (editor.LoadDrive(), loadPeakKiB(editor)) < 0) {
        state.SkipWithError("no empty drive, or no peak memory figure (/proc/self/clear_refs)");
        return;
    }
    const qint64 emptyPeak = loadPeakKiB(editor);

    QFile file(path);
    const QByteArray block(qsizetype(1024) * 1024, 'x');
    bool written = file.open(QIODevice::WriteOnly) && file.write("ICON=") == 5;
    for (qsizetype size = 0; written && size < OneLineFile; size += block.size())
        written = file.write(block) == block.size();
    file.close();
    if (!written) {
        state.SkipWithError("cannot write the long line");
        return;
    }

    qint64 peak = 0;
    for ([[maybe_unused]] auto _ : state)
        peak = std::max(peak, loadPeakKiB(editor));
    state.counters["peakAboveEmptyKiB"] = double(peak - emptyPeak);
    state.SetBytesProcessed(state.iterations() * file.size());
}

// The peak resident memory of `step`, in KiB above what the process held before it, and its time
// in milliseconds.
struct Measured
{
    qint64 peakKiB = -1;
    double milliseconds = 0;
};
template<typename Step> Measured measure(Step step)
{
    if (!resetPeakResident())
        return {};
    const qint64 before = peakResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    step();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {peakResidentKiB() - before, took.count()};
}

// A save of the crafted autorun.inf that `write` makes, against its load: the peak memory of
// SaveAutorun less that of the load before it (peakAboveLoadKiB), and the time of the save less
// that of its reload (saveMs, a load of the file it wrote, measured once more afterwards) beside
// the load's (loadMs). The save changes Run, so its new line goes after the header.
void saveCrafted(benchmark::State &state, const std::function<bool(QFile &)> &write)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"autorun.inf"_s);
    FolderHost host(folder.path());
    PlainFields fields;
    editor::Editor editor(fields, host);
    // Once beforehand, so that what any first load or save sets up counts for neither.
    if (!writeFile(path, "[autorun]\r\nopen=old.exe\r\n")
        || (editor.LoadDrive(), editor.SaveAutorun(), loadPeakKiB(editor)) < 0) {
        state.SkipWithError("no drive, or no peak memory figure (/proc/self/clear_refs)");
        return;
    }
    qint64 peak = 0;
    double saveMs = 0;
    double loadMs = 0;
    qint64 size = 0;
    for ([[maybe_unused]] auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !write(file)) {
            state.SkipWithError("cannot write the crafted file");
            return;
        }
        size = file.size();
        file.close();
        const Measured load = measure([&] { editor.LoadDrive(); });
        fields.setRun(u"new.exe"_s);
        fields.setEnabledRun(1);
        const Measured save = measure([&] { editor.SaveAutorun(); });
        const Measured reload = measure([&] { editor.LoadDrive(); });
        if (load.peakKiB < 0 || save.peakKiB < 0 || fields.run() != u"new.exe"_s) {
            state.SkipWithError("the save failed");
            return;
        }
        peak = std::max(peak, save.peakKiB - load.peakKiB);
        saveMs = save.milliseconds - reload.milliseconds;
        loadMs = load.milliseconds;
    }
    state.counters["peakAboveLoadKiB"] = double(peak);
    state.counters["saveMs"] = saveMs;
    state.counters["loadMs"] = loadMs;
    state.SetBytesProcessed(state.iterations() * size);
}

// 12 800 lines of 32 KiB, each one kept.
void saveLongLines(benchmark::State &state)
{
    saveCrafted(state, [](QFile &file) {
        const QByteArray line = "label=" + QByteArray(32 * 1024 - 8, 'x') + "\r\n";
        bool written = file.write("[autorun]\r\nopen=old.exe\r\n") > 0;
        for (int i = 0; written && i < 12800; ++i)
            written = file.write(line) == line.size();
        return written;
    });
}

// 400 MiB of empty lines, every one dropped.
void saveBlankLines(benchmark::State &state)
{
    saveCrafted(state, [](QFile &file) {
        const QByteArray block(qsizetype(1024) * 1024, '\n');
        bool written = file.write("[autorun]\r\nopen=old.exe\r\n") > 0;
        for (qsizetype size = 0; written && size < OneLineFile; size += block.size())
            written = file.write(block) == block.size();
        return written;
    });
}

void tickInOrder(benchmark::State &state)
{
    QTemporaryDir folder;
    FolderHost host(folder.path());
    PlainFields fields;
    fields.setRun(u"setup.exe"_s);
    fields.setIcon(u"c:\\autorunc.ico"_s);
    editor::Editor editor(fields, host);
    editor.SyncFields();
    for ([[maybe_unused]] auto _ : state)
        editor.SyncFields();
}

} // namespace

BENCHMARK(loadLargeDrive)->Unit(benchmark::kMillisecond);
BENCHMARK(loadNormalDrive)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(saveLongLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(saveBlankLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(tickInOrder);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
