#pragma once

// What the editor's benchmarks share: a host whose drive c: is a given folder, its files
// through the real file services and no message box ever opening, with the fields as plain
// values (PlainFields); loading that drive; writing their files; running them.

#include "editor/Editor.h"
#include "host/files/DriveFilesHost.h"
#include "tests/support/FakeFields.h"

#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

class FolderHost : public host::DriveFilesHost
{
public:
    explicit FolderHost(const QString &root) { setDrives({{u'c', QStringLiteral("x"), root}}); }

    void information(const QString &) override { }
    bool question(const QString &, const QString &) override { return false; }
    QStringList driveEntries() const override { return {QStringLiteral("c: [x]")}; }
    QString currentDrive() const override { return QStringLiteral("c: [x]"); }
    void showOpen(host::OpenDialog &) override { }
    void openReadme() override { }
    void beep() override { }
    QSize screenSize() const override { return {}; }
};

// LoadDrive of drive c:, the folder `root`, once per iteration, as the program loads a drive
// when it is selected; the fields as the last load left them.
inline PlainFields loadEachIteration(benchmark::State &state, const QString &root)
{
    FolderHost host(root);
    PlainFields fields;
    editor::Editor editor(fields, host);
    for ([[maybe_unused]] auto _ : state)
        editor.LoadDrive();
    return fields;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The benchmarks' main().
inline int runBenchmarks(int argc, char **argv)
{
    // Pictures load through Qt's image plugins, which need the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
