#pragma once

// Small helpers the tests share for files on disk and the failures host services throw.

#include "host/Failure.h"
#include "host/files/DriveFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <QDeadlineTimer>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace testfiles {

// A file's bytes, or "<unreadable>" so a comparison shows what went wrong.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Writes every line to `writer`, from the first again each time the writer starts the file over.
inline void writeAll(host::TextWriter &writer, const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!writer.writeLine(lines[i]))
            i = -1;
    }
}

// The description of the failure `action` throws, or "<no failure>".
inline QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const host::Failure &failure) {
        return failure.description();
    }
    return QStringLiteral("<no failure>");
}

// A PNG of one colour, so a test can tell pictures apart by their colour.
inline QByteArray pictureBytes(QColor colour, QSize size = {32, 32})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

#ifdef Q_OS_UNIX
// The drive-form path on c: (the system's root) of a platform path.
inline QString onDriveC(const QString &path)
{
    return QStringLiteral("c:") + QString(path).replace(u'/', u'\\');
}

// The device of the file system at a path, as Drive::device holds it; 0 when unknown.
inline quint64 deviceOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : 0;
}
#endif

#ifdef Q_OS_LINUX
// Whether this process may resolve paths through openat2: not on a kernel older than it, nor
// under a seccomp filter that refuses it (tests/support/without_openat2 sets one).
inline bool openat2Available()
{
    open_how how = {};
    how.flags = O_PATH | O_CLOEXEC;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd >= 0)
        ::close(int(fd));
    return fd >= 0;
}

// A second process that swaps two entries (a folder and a link beside it, a file and a FIFO)
// as fast as it can, for at most `seconds` or until stopped.
class Flipper
{
public:
    // The names are encoded before the fork, so the child only makes system calls.
    Flipper(const QString &first, const QString &second, int seconds)
        : first(QFile::encodeName(first))
        , second(QFile::encodeName(second))
        , pid(::fork())
    {
        if (pid == 0) {
            const QDeadlineTimer deadline(qint64(seconds) * 1000);
            while (!deadline.hasExpired()) {
                for (int i = 0; i < 1000; ++i) {
                    ::renameat2(AT_FDCWD, this->first.constData(), AT_FDCWD,
                        this->second.constData(), RENAME_EXCHANGE);
                }
            }
            ::_exit(0);
        }
    }
    ~Flipper() { stop(); }
    Flipper(const Flipper &) = delete;
    Flipper &operator=(const Flipper &) = delete;

    bool isRunning() const { return pid > 0; }
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    QByteArray first;
    QByteArray second;
    pid_t pid = -1;
};

// Whether this process runs no thread but the calling one and QtTest's watchdog.
inline bool noOtherThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task.toInt() == ::gettid())
            continue;
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that has ended meanwhile has no name to read.
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != "QtTest Watchdog")
            return false;
    }
    return true;
}

// Forks a child that runs more than system calls (the file services start threads and
// allocate) once the workers of earlier tests have ended: a lock that a thread ending at the
// fork holds (the allocator's, glib's) stays held in the child for good. -1 where they do not
// end, or the fork fails.
inline pid_t forkAlone()
{
    if (!QTest::qWaitFor(noOtherThreads, 10000))
        return -1;
    return ::fork();
}

// Makes this process's openat() refuse O_TMPFILE, as a medium without unnamed files (FAT,
// exFAT) does, so that new files are made under a temporary name; false where a seccomp filter
// is refused. For a child process: it cannot be undone.
inline bool refuseUnnamedFiles()
{
    struct sock_filter refuse[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {std::size(refuse), refuse};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A save killed while it copies, as a force-quit, a logout or the OOM killer ends one: a child
// process, set up by `prepare` first, copies `source` to `destination` through `files` and is
// killed (SIGKILL) as soon as `underWay` says the copy is under way. False where the copy
// ended, or the child failed to start, before that.
inline bool killedWhileCopying(
    host::DriveFiles &files, const QString &source, const QString &destination,
    const std::function<bool()> &underWay,
    const std::function<bool()> &prepare = [] { return true; })
{
    const pid_t child = forkAlone();
    if (child < 0)
        return false;
    if (child == 0) {
        if (prepare())
            failureOf([&] { files.copyFile(source, destination)->commit(); });
        ::_exit(0);
    }
    while (!underWay()) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return false;
        std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return true;
}
#endif

// The names in a folder, hidden ones too, in byte order.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A fresh temporary folder as drive e:, reached through the real file services: the fixture
// of the host tests, made anew for each test function that needs one.
class DriveFolder
{
public:
    DriveFolder() { files.setDrives({{u'e', QStringLiteral("TEST"), folder.path()}}); }

    bool isValid() const { return folder.isValid(); }
    // The platform path of a name below the root ("Icons/Disk.ico"), or of the root itself.
    QString path(const QString &name = {}) const
    {
        return name.isEmpty() ? folder.path() : folder.filePath(name);
    }
    QStringList entries(const QString &name = {}) const { return entriesOf(path(name)); }

    host::DriveFiles files;

private:
    QTemporaryDir folder;
};

} // namespace testfiles
