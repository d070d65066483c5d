/*
 * Runs the real Open dialog over a temporary folder that stands in as drive e:, and checks where
 * it starts, what it lists, which files it refuses and which drive-form name it hands back. A test
 * makes its files with write(), arms a handler with whenShown(), and only then calls show(), which
 * comes back once the dialog has closed. The handler works the dialog and records what it sees in
 * locals of the test, which are compared afterwards. init() renews the drive folder, the drive
 * list and the record of looks before each test and data row, while the worker and the private
 * home last for the whole run.
 */
#include "TestWindows.h"
#include "host/desktop/OpenDialogBox.h"
#include "host/desktop/OpenFlags.h"
#include "host/desktop/ProcessSettings.h"
#include "host/drives/DrivePaths.h"
#include "host/files/MediumWorker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Set before the application starts, so every settings path Qt derives lies in it.
struct PrivateHome
{
    // As an object at namespace scope this is built before main(), and so before QTEST_MAIN makes
    // the application. The member folder already exists when the constructor's body runs.
    PrivateHome()
    {
        qputenv("HOME", QFile::encodeName(folder.path()));
        // Set as well as HOME because Qt prefers it: a value inherited from the user's session
        // would lead the settings out of this folder. The .config folder is not created here, so
        // the home starts out empty.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(u".config"_s)));
    }
    QTemporaryDir folder;
} privateHome;

// The refusal tests rest on OFN_NOREADONLYRETURN, and the tests that expect a link's own name back
// rest on OFN_NODEREFERENCELINKS.
constexpr quint32 BrowseFlags = host::OFN_FILEMUSTEXIST | host::OFN_HIDEREADONLY
    | host::OFN_NOREADONLYRETURN | host::OFN_LONGNAMES | host::OFN_NODEREFERENCELINKS;

// Runs `act` on the Open dialog once it shows, which is then cancelled if still open (see
// testwindows::NextModal).
testwindows::NextModal whenShown(const std::function<void(QFileDialog &)> &act)
{
    // `act` is captured by value, since the std::function it refers to is usually a temporary that
    // ends with the caller's statement. What that function itself captures by reference must
    // outlive the returned object, so tests declare their result variables before it.
    return testwindows::NextModal([act](QWidget &window) {
        auto *dialog = qobject_cast<QFileDialog *>(&window);
        // On failure this leaves only the lambda, so `act` is not run on a null dialog.
        QVERIFY2(dialog, "the modal window is not the Open dialog");
        act(*dialog);
    });
}

// Types a name into the dialog's file name box and presses Enter.
void typeName(QFileDialog &dialog, const QString &name)
{
    // The object name is the one that Qt's own file dialog gives its name box, as are the other
    // names looked up in these tests.
    auto *edit = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(edit);
    // The box may already hold the name the dialog started with, as it does in tryToChoose().
    edit->clear();
    QTest::keyClicks(edit, name);
    // An open completion list would take the Return key for itself, and the dialog would not get
    // it.
    if (edit->completer() && edit->completer()->popup()->isVisible())
        edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

// The names the dialog lists in the folder it shows.
QStringList listedNames(const QFileDialog &dialog)
{
    // Qt fills this model in the background, so a listing read at once may be short. Callers wait
    // for the names they expect with QTRY_COMPARE.
    const auto *model = dialog.findChild<QFileSystemModel *>(u"qt_filesystem_model"_s);
    if (!model)
        return {};
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row)
        names << model->index(row, 0, folder).data().toString();
    // Sorting makes the result independent of the view's order. It goes by character code, so
    // capitals come first: "Tools" stands before "notes.txt".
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
    void cleanup();
    void startsAtTheFileNamed_data();
    void startsAtTheFileNamed();
    void startsAsForAnEmptyNameWhereTheMediumDoesNotAnswer();
    void keepsLinksAsNamed_data();
    void keepsLinksAsNamed();
    void chooseByTypingItsName_data();
    void chooseByTypingItsName();
    void refusesAReadOnlyFile_data();
    void refusesAReadOnlyFile();
    void refusesAFileOnAReadOnlyMedium();
    void patternsMatchAnyCase_data();
    void patternsMatchAnyCase();
    void writesNoSettings();
    void sidePanelListsTheDrives();
    void sizesAndDatesShowWhole();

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
    // The file's folders are made as needed. A failed check in here returns only from write(): the
    // test is marked as failed, but its body runs on.
    void write(const QString &path, const QByteArray &bytes = "MZ");
    host::OpenDialog browse(const QString &fileName = {});
    // Shows the dialog, its looks at the media made on a worker, as the host makes them; those
    // on a drive of `stalled` do not answer.
    void show(host::OpenDialog &dialog, const QString &stalled = {});

    // Optional so that init() can build a new folder in place; emplace() first destroys the former
    // one together with its files.
    std::optional<QTemporaryDir> drive;
    host::DrivePaths paths;
    host::MediumWorker worker;
    QStringList looks; // the drive-form paths looked at through the worker
};

// `dialog` carries the request in and the chosen name out. Each look is noted, then either refused
// or run on the worker.
void TestOpenDialog::show(host::OpenDialog &dialog, const QString &stalled)
{
    host::showOpenDialog(dialog, paths,
        [&](const QString &drivePath,
            const std::function<QString(const host::DrivePaths &)> &look) {
            // Noted before the throw below, so that looks at a stalled drive are in the list too.
            looks << drivePath;
            // Every text starts with an empty one, so without the first test the default argument
            // would stall all drives.
            if (!stalled.isEmpty() && drivePath.startsWith(stalled))
                throw host::NotAnswering();
            // Both captures are copies, so the task on the worker shares neither `paths` nor the
            // caller's function object with this thread.
            return worker.call([now = paths, look] { return look(now); });
        });
}

// As the program does at start.
void TestOpenDialog::initTestCase()
{
    host::applyProcessSettings();
}

void TestOpenDialog::init()
{
    drive.emplace();
    QVERIFY(drive->isValid());
    paths.setDrives({{u'e', u"TARNSTICK"_s, drive->path()}});
    looks.clear();
}

void TestOpenDialog::cleanup()
{
    // Retried for a while, as a closing window may need the event loop to go. One left open could
    // be taken for the next test's dialog.
    QTRY_COMPARE(testwindows::leftOpen(), QStringList());
}

void TestOpenDialog::write(const QString &path, const QByteArray &bytes)
{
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
    // Descriptions and patterns alternate between the bars. The first pair is filter 0 and the
    // second is filter 1, the numbers that patternsMatchAnyCase_data() uses.
    dialog.filter = u"Executable (*.exe)|*.exe|All files (*.*)|*.*"_s;
    dialog.flags = BrowseFlags;
    dialog.fileName = fileName;
    dialog.drive = u"e:"_s;
    return dialog;
}

// `folder` and `selected` are relative to the drive's root, and an empty folder means the root
// itself. Both are spelled as on the disk: "e:\tools\run.exe" has to show Tools/Run.exe.
void TestOpenDialog::startsAtTheFileNamed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("selected");

    QTest::newRow("name on the selected drive") << u"setup.exe"_s << QString() << u"Setup.exe"_s;
    QTest::newRow("path with a drive")
        << u"e:\\tools\\run.exe"_s << u"Tools"_s << u"Tools/Run.exe"_s;
    // The folder still opens, and the name that is not there stays selected as it was given.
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
    const auto shows = whenShown([&](QFileDialog &dialog) {
        shownFolder = dialog.directory().absolutePath();
        shownFiles = dialog.selectedFiles();
    });
    host::OpenDialog dialog = browse(fileName);
    show(dialog);

    QCOMPARE(shownFolder, QDir(drive->filePath(folder)).absolutePath());
    QCOMPARE(shownFiles, QStringList {drive->filePath(selected)});
    // The dialog was cancelled, so the field keeps its text as typed, without the spelling of the
    // disk or an added drive.
    QCOMPARE(dialog.fileName, fileName);
}

// The field names a file on d:, which does not answer: the dialog starts in the selected drive's
// root, as for an empty field, instead of waiting for d:.
void TestOpenDialog::startsAsForAnEmptyNameWhereTheMediumDoesNotAnswer()
{
    QTemporaryDir stalled;
    paths.setDrives({{u'd', {}, stalled.path()}, {u'e', u"TARNSTICK"_s, drive->path()}});
    QVERIFY(QDir(stalled.path()).mkpath(u"Tools"_s));
    QFile run(stalled.filePath(u"Tools/run.exe"_s));
    QVERIFY(run.open(QIODevice::WriteOnly));
    // The file really exists, so it is only the exception thrown in show() that keeps the dialog
    // away from it.
    run.close();

    QString shownFolder;
    QStringList shownFiles;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        shownFolder = dialog.directory().absolutePath();
        shownFiles = dialog.selectedFiles();
    });
    host::OpenDialog dialog = browse(u"d:\\Tools\\run.exe"_s);
    show(dialog, u"d:"_s);

    // One look at d: is enough to give it up; the next goes straight to the root of e:.
    QCOMPARE(looks, (QStringList {u"d:\\Tools\\run.exe"_s, u"e:\\"_s}));
    QCOMPARE(shownFolder, QDir(drive->path()).absolutePath());
    // Only the file on d: is ruled out. What Qt reports as selected for an empty name is left
    // open.
    QVERIFY2(!shownFiles.contains(stalled.filePath(u"Tools/run.exe"_s)),
        qPrintable(shownFiles.join(u", "_s)));
}

void TestOpenDialog::keepsLinksAsNamed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("link to a file")
        << u"e:\\link.exe"_s << QString() << u"link.exe"_s << u"e:\\link.exe"_s;
    QTest::newRow("file in a linked folder") << u"e:\\latest\\inst.exe"_s << u"latest"_s
                                             << u"latest/inst.exe"_s << u"e:\\latest\\inst.exe"_s;
    // Without a drive and in capitals, the name comes back with e: and the disk's spelling, yet
    // through "latest" and not through the link's target "v2".
    QTest::newRow("linked folder named in another case")
        << u"LATEST\\INST.EXE"_s << u"latest"_s << u"latest/inst.exe"_s
        << u"e:\\latest\\inst.exe"_s;
}

void TestOpenDialog::keepsLinksAsNamed()
{
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QFETCH(QString, selected);
    QFETCH(QString, chosen);
    write(u"Setup.exe"_s);
    write(u"v2/inst.exe"_s);
    // Both link targets are relative, so they are resolved from the folder that holds the link.
    QVERIFY(QFile::link(u"Setup.exe"_s, drive->filePath(u"link.exe"_s)));
    QVERIFY(QFile::link(u"v2"_s, drive->filePath(u"latest"_s)));

    QString shownFolder;
    QStringList shownFiles;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        shownFolder = dialog.directory().absolutePath();
        shownFiles = dialog.selectedFiles();
        auto *buttons = dialog.findChild<QDialogButtonBox *>(u"buttonBox"_s);
        QVERIFY(buttons);
        // Open is clicked with the name untouched, so the result shows what the dialog makes of
        // the name it started with.
        buttons->button(QDialogButtonBox::Open)->click();
    });
    host::OpenDialog dialog = browse(fileName);
    show(dialog);

    QCOMPARE(shownFolder, QDir(drive->filePath(folder)).absolutePath());
    QCOMPARE(shownFiles, QStringList {drive->filePath(selected)});
    QCOMPARE(dialog.fileName, chosen);
}

void TestOpenDialog::chooseByTypingItsName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("file") << u"Setup.exe"_s << u"e:\\Setup.exe"_s;
    QTest::newRow("link, as itself") << u"Latest.exe"_s << u"e:\\Latest.exe"_s;
}

void TestOpenDialog::chooseByTypingItsName()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    write(u"Setup.exe"_s);
    QVERIFY(QFile::link(u"Setup.exe"_s, drive->filePath(u"Latest.exe"_s)));

    bool closed = false;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        typeName(dialog, typed);
        // Has to be read here: a dialog still open when the handler ends is cancelled, and would
        // look closed after show().
        closed = !dialog.isVisible();
    });
    host::OpenDialog dialog = browse();
    show(dialog);

    QVERIFY(closed);
    QCOMPARE(dialog.fileName, chosen);
}

// An empty `protectedFolder` means that the file itself loses its write permission; otherwise its
// folder does.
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
    // The execute permission stays because a folder without it cannot be entered, and the dialog
    // could not reach the file.
    QVERIFY(QFile::setPermissions(protectedFolder.isEmpty() ? file : folder,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther));
    // The folder needs its write permission back before the temporary drive can be deleted. The
    // file needs none, since removing it is a matter of its folder's permissions.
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
    // Takes the place of the drive set by init(), so e: now leads to the medium.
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

// Two modal windows are nested here: the message box opens while the dialog is still handling the
// Return key. The handler for the box must therefore exist before the name is typed.
TestOpenDialog::Refusal TestOpenDialog::tryToChoose(const QString &file)
{
    Refusal refusal;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        dialog.setDirectory(QFileInfo(file).absolutePath());
        {
            // The refusal shows while Enter is being handled.
            const testwindows::NextModal refuses([&](QWidget &window) {
                auto *box = qobject_cast<QMessageBox *>(&window);
                QVERIFY2(box, "the refusal is not a message box");
                refusal.said = box->text();
                // The box has to be closed from in here, as typeName() does not return while it is
                // open.
                box->accept();
            });
            typeName(dialog, QFileInfo(file).fileName());
        }
        // Read before the outer handler ends, because the dialog is cancelled after that.
        refusal.stayedOpen = dialog.isVisible();
    });
    // The starting name differs from what an accepted file would give, such as "e:\Locked.exe", so
    // an unchanged field proves that nothing was chosen.
    host::OpenDialog dialog = browse(u"setup.exe"_s);
    show(dialog);
    refusal.fileName = dialog.fileName;
    return refusal;
}

void TestOpenDialog::patternsMatchAnyCase_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("listed");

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
    // Puts a folder into the list, which both filters must keep; the x.exe inside it must not show
    // up.
    write(u"Tools/x.exe"_s);

    QString filterShown;
    QStringList names;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        dialog.selectNameFilter(dialog.nameFilters().value(filter));
        filterShown = dialog.findChild<QComboBox *>(u"fileTypeCombo"_s)->currentText();
        // If the names do not come in time this leaves the lambda, and `names` stays empty.
        QTRY_COMPARE(listedNames(dialog), listed);
        names = listedNames(dialog);
    });
    host::OpenDialog dialog = browse();
    show(dialog);

    QCOMPARE(filterShown, shown);
    QCOMPARE(names, listed);
}

void TestOpenDialog::writesNoSettings()
{
    write(u"Setup.exe"_s);
    const auto shows = whenShown([](QFileDialog &dialog) { typeName(dialog, u"Setup.exe"_s); });
    host::OpenDialog dialog = browse();
    show(dialog);
    // Shows that the dialog was accepted and not just cancelled, so the search below follows a
    // complete use of it.
    QCOMPARE(dialog.fileName, u"e:\\Setup.exe"_s);

    QStringList written;
    // Hidden entries are asked for because .config starts with a dot and would be passed over
    // otherwise. The home is shared by the whole run, so traces of earlier tests count too.
    QDirIterator entries(privateHome.folder.path(),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext())
        written << entries.next();
    QCOMPARE(written, QStringList());
}

void TestOpenDialog::sidePanelListsTheDrives()
{
    QTemporaryDir second;
    QVERIFY(second.isValid());
    paths.setDrives({{u'e', u"TARNSTICK"_s, drive->path()}, {u'f', {}, second.path()}});

    QList<QUrl> places;
    QStringList named;
    bool wholeNames = true;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        auto *panel = dialog.findChild<QAbstractItemView *>(u"sidebar"_s);
        QVERIFY(panel);
        // The panel names its places again from the file list each time that sorts what it
        // lists, as it does on listing the folder that holds a drive's root.
        auto *files = dialog.findChild<QFileSystemModel *>(u"qt_filesystem_model"_s);
        QVERIFY(files);
        // Set up before the folder changes, so that a sort that comes at once is not missed.
        const QSignalSpy sorted(files, &QAbstractItemModel::layoutChanged);
        dialog.setDirectory(QFileInfo(drive->path()).absolutePath());
        QTRY_VERIFY(!sorted.isEmpty());
        places = dialog.sidebarUrls();
        for (int row = 0; row < panel->model()->rowCount(); ++row) {
            const QModelIndex place = panel->model()->index(row, 0);
            named << place.data().toString();
            // A place narrower than its size hint would have its name cut short.
            wholeNames = wholeNames
                && panel->visualRect(place).width() >= panel->sizeHintForIndex(place).width();
        }
    });
    host::OpenDialog dialog = browse();
    show(dialog);

    // The comparison is exact, so any place that Qt adds by itself, such as the home folder, fails
    // it.
    QCOMPARE(places,
        (QList<QUrl> {QUrl::fromLocalFile(drive->path()), QUrl::fromLocalFile(second.path())}));
    QCOMPARE(named, (QStringList {u"e: [TARNSTICK]"_s, u"f:"_s}));
    QVERIFY(wholeNames);
}

void TestOpenDialog::sizesAndDatesShowWhole()
{
    // Column numbers of QFileSystemModel, where 0 is the name and 2 the type.
    constexpr int SizeColumn = 1;
    constexpr int DateColumn = 3;
    write(u"Setup.exe"_s, QByteArray(326, 'M'));
    write(u"Large.exe"_s);
    QFile large(drive->filePath(u"Large.exe"_s));
    QVERIFY(large.open(QIODevice::ReadWrite));
    // 1500 times 2^20 is 1,572,864,000 bytes, which gives a size text unlike that of the 326 bytes
    // above.
    QVERIFY(large.resize(qint64(1500) << 20));
    // Comes after the resize, which would set the time anew. Day, month and hour have two digits
    // each, for a long text.
    QVERIFY(large.setFileTime(
        QDateTime(QDate(2026, 12, 20), QTime(10, 24, 40)), QFileDevice::FileModificationTime));
    large.close();

    QStringList cut;
    const auto shows = whenShown([&](QFileDialog &dialog) {
        auto *list = dialog.findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(list);
        // Without this wait the loop might meet no rows, and an empty `cut` would pass.
        QTRY_COMPARE(listedNames(dialog), (QStringList {u"Large.exe"_s, u"Setup.exe"_s}));
        const QHeaderView *header = list->header();
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            for (const int column : {SizeColumn, DateColumn}) {
                const QModelIndex cell = list->model()->index(row, column, list->rootIndex());
                const int right = header->sectionViewportPosition(column)
                    + list->sizeHintForIndex(cell).width();
                // A text is cut if its column is too narrow or if it ends outside the view: one
                // that starts at 300 and needs 120 takes a view at least 420 wide.
                if (header->sectionSize(column) < list->sizeHintForIndex(cell).width()
                    || right > list->viewport()->width())
                    cut << cell.data().toString();
            }
        }
    });
    host::OpenDialog dialog = browse();
    show(dialog);

    QCOMPARE(cut, QStringList());
}

QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
