/*
 * Opens the host's Open dialog for real and checks what it showed and which file name it gave
 * back. Each test fills a temporary folder that stands for drive e:, queues an action with
 * whenShown() and only then calls showOpenDialog(), because the action runs inside the dialog's
 * own event loop. The action records what it sees in the test's locals, and the comparisons follow
 * once the dialog has closed. The drive is made anew for each run of a test, while the private
 * home is shared by the whole run.
 */
#include "host/DrivePaths.h"
#include "host/OpenDialogBox.h"
#include "host/OpenFlags.h"
#include "host/ProcessSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Set before the application starts, so every settings path Qt derives lies in it.
struct PrivateHome
{
    PrivateHome()
    {
        // The folder member is constructed before this body runs, so its path already exists here.
        qputenv("HOME", QFile::encodeName(folder.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(u".config"_s)));
    }
    QTemporaryDir folder;
} privateHome;

constexpr quint32 BrowseFlags = host::OFN_FILEMUSTEXIST | host::OFN_HIDEREADONLY
    | host::OFN_NOREADONLYRETURN | host::OFN_LONGNAMES | host::OFN_NODEREFERENCELINKS;

// Runs `act` on the Open dialog once it shows; the dialog is cancelled afterwards if it is
// still open, whatever `act` found.
void whenShown(const std::function<void(QFileDialog &)> &act)
{
    // The zero timer fires once the dialog's event loop turns. `act` is captured by copy because
    // the caller's temporary is gone by then; the locals it refers to live on, as the test is
    // still inside showOpenDialog().
    QTimer::singleShot(0, qApp, [act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // qFail() only records the failure, so the return is needed to keep a null dialog from
            // being used.
            QTest::qFail("the Open dialog did not show", __FILE__, __LINE__);
            return;
        }
        act(*dialog);
        // A failed check inside `act` returns from `act` alone and still arrives here, so the
        // dialog cannot stay open and hang the test.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Types a name into the dialog's file name box and presses Enter.
void typeName(QFileDialog &dialog, const QString &name)
{
    // This is the object name inside Qt's own dialog; a native platform dialog has no such child.
    auto *edit = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, name);
    // An open completion list has its own handling of Enter. Hiding it makes the key confirm
    // exactly the name typed.
    if (edit->completer() && edit->completer()->popup()->isVisible())
        edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

// The names the dialog lists in the folder it shows.
QStringList listedNames(const QFileDialog &dialog)
{
    const auto *model = dialog.findChild<QFileSystemModel *>(u"qt_filesystem_model"_s);
    if (!model)
        return {};
    // QFileSystemModel reads folders in the background, so the rows may still be incomplete; a
    // caller has to poll until the list is the one expected.
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row)
        names << model->index(row, 0, folder).data().toString();
    // Sorting goes by character code, capitals first: README, SETUP.EXE, Tools, notes.txt,
    // run.exe. Expected lists must be written in that order.
    names.sort();
    return names;
}

} // namespace

class TestOpenDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startsAtTheFileNamed_data();
    void startsAtTheFileNamed();
    void chooseByTypingItsName_data();
    void chooseByTypingItsName();
    void refusesAReadOnlyFile_data();
    void refusesAReadOnlyFile();
    void refusesAFileOnAReadOnlyMedium();
    void patternsMatchAnyCase_data();
    void patternsMatchAnyCase();
    // QtTest runs the slots in the order declared, so as the last one this also catches settings
    // written by the tests before it.
    void writesNoSettings();

private:
    // Types the name of `file` in its folder and presses Enter: what the refusal said, if
    // anything, whether the dialog stayed open, and the file name it gave back.
    struct Refusal
    {
        QString said;
        bool stayedOpen = false;
        QString fileName;
    };
    Refusal tryToChoose(const QString &file);
    void write(const QString &path, const QByteArray &bytes = "MZ");
    host::OpenDialog browse(const QString &fileName = {});

    std::optional<QTemporaryDir> drive;
    host::DrivePaths paths;
};

// As the program does at start.
void TestOpenDialog::initTestCase()
{
    host::applyProcessSettings();
}

void TestOpenDialog::init()
{
    // init() runs before each data row too. emplace() removes the previous folder with its files,
    // so files of one row never reach the next.
    drive.emplace();
    QVERIFY(drive->isValid());
    // The root has a new path each time, and a test may have put another folder behind e:, so the
    // drive is set again.
    paths.setDrives({{u'e', u"TARNSTICK"_s, drive->path()}});
}

void TestOpenDialog::write(const QString &path, const QByteArray &bytes)
{
    // `path` is relative to the drive's root, and missing folders are made: "Tools/Run.exe"
    // creates Tools first.
    const QString native = drive->filePath(path);
    QVERIFY(QDir().mkpath(QFileInfo(native).absolutePath()));
    QFile file(native);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

host::OpenDialog TestOpenDialog::browse(const QString &fileName)
{
    host::OpenDialog dialog;
    dialog.title = u"Select program to be launched"_s;
    // Labels and patterns alternate, so filter 0 is *.exe and filter 1 is *.*; the rows of
    // patternsMatchAnyCase() count on this order.
    dialog.filter = u"Executable (*.exe)|*.exe|All files (*.*)|*.*"_s;
    dialog.flags = BrowseFlags;
    dialog.fileName = fileName;
    dialog.drive = u"e:"_s;
    return dialog;
}

void TestOpenDialog::startsAtTheFileNamed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("selected");

    // The names asked for differ in case from those on disk, and the disk's spelling is expected
    // back: e:\tools\run.exe selects Tools/Run.exe. A missing file keeps the name given, in the
    // folder that was found.
    QTest::newRow("name on the selected drive") << u"setup.exe"_s << QString() << u"Setup.exe"_s;
    QTest::newRow("path with a drive")
        << u"e:\\tools\\run.exe"_s << u"Tools"_s << u"Tools/Run.exe"_s;
    QTest::newRow("missing file") << u"e:\\Tools\\gone.exe"_s << u"Tools"_s << u"Tools/gone.exe"_s;
}

void TestOpenDialog::startsAtTheFileNamed()
{
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QFETCH(QString, selected);
    write(u"Setup.exe"_s);
    write(u"Tools/Run.exe"_s);

    QString shownFolder;
    QStringList shownFiles;
    whenShown([&](QFileDialog &dialog) {
        shownFolder = dialog.directory().absolutePath();
        shownFiles = dialog.selectedFiles();
    });
    host::OpenDialog dialog = browse(fileName);
    host::showOpenDialog(dialog, paths);

    QCOMPARE(shownFolder, QDir(drive->filePath(folder)).absolutePath());
    QCOMPARE(shownFiles, QStringList {drive->filePath(selected)});
    // The action leaves the dialog open, so whenShown() cancels it, and a cancelled dialog must
    // leave the name exactly as passed in.
    QCOMPARE(dialog.fileName, fileName);
}

void TestOpenDialog::chooseByTypingItsName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("file") << u"Setup.exe"_s << u"e:\\Setup.exe"_s;
    // Were the link followed, the result would be e:\Setup.exe.
    QTest::newRow("link, as itself") << u"Latest.exe"_s << u"e:\\Latest.exe"_s;
}

void TestOpenDialog::chooseByTypingItsName()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    write(u"Setup.exe"_s);
    // The target is relative and so resolves beside the link, to the Setup.exe just written.
    QVERIFY(QFile::link(u"Setup.exe"_s, drive->filePath(u"Latest.exe"_s)));

    bool closed = false;
    whenShown([&](QFileDialog &dialog) {
        typeName(dialog, typed);
        // Read before whenShown() cancels an open dialog; afterwards it would be closed in either
        // case.
        closed = !dialog.isVisible();
    });
    host::OpenDialog dialog = browse();
    host::showOpenDialog(dialog, paths);

    QVERIFY(closed);
    QCOMPARE(dialog.fileName, chosen);
}

void TestOpenDialog::refusesAReadOnlyFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("protectedFolder");
    QTest::addColumn<QString>("reason");

    QTest::newRow("file marked read-only")
        << u"Locked.exe"_s << QString() << u"The file is read-only."_s;
    QTest::newRow("write-protected folder")
        << u"Archive/Old.exe"_s << u"Archive"_s << u"The file lies in a write-protected folder."_s;
}

void TestOpenDialog::refusesAReadOnlyFile()
{
    QFETCH(QString, path);
    QFETCH(QString, protectedFolder);
    QFETCH(QString, reason);
    write(path);
    const QString file = drive->filePath(path);
    const QString folder = QFileInfo(file).absolutePath();
    // An empty protectedFolder means the file itself loses its write permission. The execute bit
    // stays so that a protected folder can still be entered.
    QVERIFY(QFile::setPermissions(protectedFolder.isEmpty() ? file : folder,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther));
    // Runs even when a comparison returns early; without write permission on the folder, the
    // temporary drive could not be deleted.
    const auto unprotect = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const Refusal refusal = tryToChoose(file);
    QCOMPARE(
        refusal.said, QFileInfo(file).fileName() + u'\n' + reason + u"\nChoose another file."_s);
    QVERIFY(refusal.stayedOpen);
    QCOMPARE(refusal.fileName, u"setup.exe"_s);
}

void TestOpenDialog::refusesAFileOnAReadOnlyMedium()
{
    const QString medium = qEnvironmentVariable("TARNWICK_READONLY_MEDIUM");
    if (medium.isEmpty())
        QSKIP("needs a read-only medium holding Setup.exe in TARNWICK_READONLY_MEDIUM "
              "(tests/media/open_readonly.sh)");
    paths.setDrives({{u'e', {}, medium}});
    const QString file = QDir(medium).filePath(u"Setup.exe"_s);
    // Marked writable: only the medium refuses it.
    QVERIFY(QFileInfo(file).permissions().testFlag(QFile::WriteOwner));

    const Refusal refusal = tryToChoose(file);
    QCOMPARE(refusal.said,
        u"Setup.exe\nThe file lies in a write-protected folder.\nChoose another file."_s);
    QVERIFY(refusal.stayedOpen);
    QCOMPARE(refusal.fileName, u"setup.exe"_s);
}

TestOpenDialog::Refusal TestOpenDialog::tryToChoose(const QString &file)
{
    Refusal refusal;
    whenShown([&](QFileDialog &dialog) {
        // Only the bare file name is typed later, so the dialog must already be in the file's
        // folder.
        dialog.setDirectory(QFileInfo(file).absolutePath());
        // The refusal shows while Enter is being handled.
        QTimer watcher;
        // The box runs its own event loop within typeName(), which returns only after the box
        // closes, so a timer has to answer it. If no box shows, `said` stays empty and the
        // caller's comparison fails.
        connect(&watcher, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                refusal.said = box->text();
                box->accept();
            }
        });
        watcher.start(10);
        typeName(dialog, QFileInfo(file).fileName());
        watcher.stop();
        refusal.stayedOpen = dialog.isVisible();
    });
    host::OpenDialog dialog = browse(u"setup.exe"_s);
    host::showOpenDialog(dialog, paths);
    refusal.fileName = dialog.fileName;
    return refusal;
}

void TestOpenDialog::patternsMatchAnyCase_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("listed");

    // Tools is listed under both filters, since patterns do not hide folders. README has no dot
    // and must still match *.*.
    QTest::newRow("*.exe") << 0 << u"Executable (*.exe)"_s
                           << QStringList {u"SETUP.EXE"_s, u"Tools"_s, u"run.exe"_s};
    QTest::newRow("*.*") << 1 << u"All files (*.*)"_s
                         << QStringList {u"README"_s, u"SETUP.EXE"_s, u"Tools"_s, u"notes.txt"_s,
                                u"run.exe"_s};
}

void TestOpenDialog::patternsMatchAnyCase()
{
    QFETCH(int, filter);
    QFETCH(QString, shown);
    QFETCH(QStringList, listed);
    write(u"SETUP.EXE"_s);
    write(u"run.exe"_s);
    write(u"README"_s);
    write(u"notes.txt"_s);
    write(u"Tools/x.exe"_s);

    QString filterShown;
    QStringList names;
    whenShown([&](QFileDialog &dialog) {
        dialog.selectNameFilter(dialog.nameFilters().value(filter));
        filterShown = dialog.findChild<QComboBox *>(u"fileTypeCombo"_s)->currentText();
        // Retries while the model loads and refilters. On a timeout it leaves the action with
        // `names` empty, so the last comparison fails as well.
        QTRY_COMPARE(listedNames(dialog), listed);
        names = listedNames(dialog);
    });
    host::OpenDialog dialog = browse();
    host::showOpenDialog(dialog, paths);

    QCOMPARE(filterShown, shown);
    QCOMPARE(names, listed);
}

void TestOpenDialog::writesNoSettings()
{
    write(u"Setup.exe"_s);
    whenShown([](QFileDialog &dialog) { typeName(dialog, u"Setup.exe"_s); });
    host::OpenDialog dialog = browse();
    host::showOpenDialog(dialog, paths);
    QCOMPARE(dialog.fileName, u"e:\\Setup.exe"_s);

    QStringList written;
    // Hidden entries are included because the settings folder, .config, is one. Folders count too,
    // so even an empty .config fails the test.
    QDirIterator entries(privateHome.folder.path(),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext())
        written << entries.next();
    QCOMPARE(written, QStringList());
}

QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
