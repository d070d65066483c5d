#include "editor/Editor.h"
#include "FolderHost.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype FileSize = qsizetype(20) * 1024 * 1024;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A 20 MiB autorun.inf of valid lines naming two pictures in the drive's root.
bool prepareDrive(const QTemporaryDir &folder)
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
    file.reserve(FileSize + block.size());
    while (file.size() < FileSize)
        file += block;
    return writeFile(folder.filePath(u"autorun.inf"_s), file);
}

void loadLargeDrive(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!prepareDrive(folder)) {
        state.SkipWithError("cannot prepare the drive");
        return;
    }
    FolderHost host(folder.path());
    PlainFields fields;
    editor::Editor editor(fields, host);
    for ([[maybe_unused]] auto _ : state)
        editor.LoadDrive();
    if (fields.run() != u"setup.exe"_s || fields.icon() != u"c:\\drive.png"_s)
        state.SkipWithError("the drive did not load");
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
BENCHMARK(tickInOrder);

int main(int argc, char **argv)
{
    // Pictures load through Qt's image plugins, which need the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
