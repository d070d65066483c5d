#include "host/desktop/OpenDialogBox.h"

#include "host/desktop/OpenFlags.h"
#include "host/desktop/linux/OpenDialogSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

namespace host {

namespace {

constexpr char ReadOnlyFileMessage[] = "%1\nThe file is read-only.\nChoose another file.";
constexpr char WriteProtectedMessage[]
    = "%1\nThe file lies in a write-protected folder.\nChoose another file.";

// Qt's own dialog rather than the desktop's: only it can refuse read-only files and
// return a link as itself.
class OpenBox : public QFileDialog
{
public:
    OpenBox(QWidget *parent, const QString &caption, bool refuseReadOnly)
        : QFileDialog(parent, caption)
        , refuseReadOnly(refuseReadOnly)
    {
        setOption(QFileDialog::DontUseNativeDialog);
    }

    // Stays open, saying why, while a refused file is chosen. Folders are left to the
    // dialog, which opens them.
    void accept() override
    {
        if (refuseReadOnly) {
            const QStringList files = selectedFiles();
            for (const QString &file : files) {
                const QFileInfo info(file);
                if (info.exists() && !info.isDir() && refuse(info))
                    return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool refuse(const QFileInfo &file)
    {
        const char *message = nullptr;
        switch (protectionOf(file.filePath())) {
        case Protection::None:
            return false;
        case Protection::ReadOnlyFile:
            message = ReadOnlyFileMessage;
            break;
        case Protection::WriteProtectedFolder:
            message = WriteProtectedMessage;
            break;
        }
        QMessageBox box(QMessageBox::Warning, windowTitle(),
            QString::fromLatin1(message).arg(file.fileName()), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return true;
    }

    bool refuseReadOnly;
};

// "Icon (*.ico)|*.ico|All files (*.*)|*.*" as Qt's name filters. The descriptions show as
// they are; the patterns follow in the parentheses Qt reads them from. "*.*" matches every
// file, with or without a dot in its name.
QStringList nameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return filters;
}

// The drive-form folder part of a drive-form path: "e:\Icons" of "e:\Icons\Disk.ico".
QString folderOf(const QString &drivePath)
{
    const qsizetype slash = std::max(
        drivePath.lastIndexOf(QLatin1Char('\\')), drivePath.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? drivePath : drivePath.left(slash);
}

// Where the dialog starts, as platform paths: the folder, and the name selected there.
struct Start
{
    QString folder;
    QString selected;
};

// The file named, selected; else the folder it names, its name typed in; else the drive's
// root. A platform path starts where it leads on a drive. Links on the way stay as named, so
// confirming returns the path as named. Each look at the medium is made on its worker; where
// the medium does not answer, the start is as for an empty name.
Start startOf(const OpenDialog &dialog, const DrivePaths &paths, const LookAtMedium &lookAt)
{
    // The platform path, ending in "/" for a folder.
    const auto named = [&lookAt](const QString &drivePath) {
        return lookAt(drivePath, [drivePath](const DrivePaths &now) {
            const QFileInfo file(namedPath(now, drivePath));
            return file.isDir() ? file.filePath() + QLatin1Char('/') : file.filePath();
        });
    };
    const QString onDrive = paths.driveFormOf(dialog.fileName);
    const QString name
        = onDrive.isEmpty() ? paths.drivePath(dialog.fileName, dialog.drive) : onDrive;
    try {
        if (!name.isEmpty()) {
            try {
                const QString file = named(name);
                if (!file.endsWith(QLatin1Char('/')))
                    return {QFileInfo(file).path(), QFileInfo(file).fileName()};
            } catch (const NotAnswering &) {
                throw;
            } catch (const Failure &) { }
            try {
                return {named(folderOf(name)).chopped(1), name.mid(folderOf(name).size() + 1)};
            } catch (const NotAnswering &) {
                throw;
            } catch (const Failure &) { }
        }
    } catch (const NotAnswering &) { }
    try {
        const QString root = dialog.drive + QLatin1Char('\\');
        return {lookAt(root, [root](const DrivePaths &now) { return now.existing(root); }), {}};
    } catch (const Failure &) { }
    return {};
}

// The side panel lists the drives' roots, each named by its entry, «d: [Photos]», so another
// medium is one click away. The panel names its places after their folders, again each time
// the file list sorts or updates what it holds, so the entries are put back each time.
void listDrivesInSidePanel(QFileDialog &box, const QList<Drive> &drives)
{
    QList<QUrl> roots;
    QHash<QUrl, QString> entries;
    for (const Drive &drive : drives) {
        const QUrl root = QUrl::fromLocalFile(QDir::cleanPath(drive.mountPoint));
        roots << root;
        entries.insert(root, DriveEntry(drive));
    }
    box.setSidebarUrls(roots);

    auto *panel = box.findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    if (!panel)
        return;
    QAbstractItemModel *places = panel->model();
    const auto name = [&box, places, entries](int first, int last) {
        // The panel keeps its places in the order of its URLs.
        const QList<QUrl> shown = box.sidebarUrls();
        for (int row = first; row <= last && row < shown.size(); ++row) {
            const QString entry = entries.value(shown[row]);
            const QModelIndex place = places->index(row, 0);
            if (!entry.isEmpty() && place.data().toString() != entry)
                places->setData(place, entry);
        }
    };
    name(0, places->rowCount() - 1);
    QObject::connect(places, &QAbstractItemModel::dataChanged, &box,
        [name](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            name(topLeft.row(), bottomRight.row());
        });
}

// The width a cell of the detail list needs to show `text` whole, margins included.
int cellWidth(const QAbstractItemView &view, const QString &text)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}

// The detail list's size and date columns are wide enough for the widest size ("1023 bytes",
// "1024.00 GiB") and date the list shows. Qt's own widths fit the bare text of a short
// American date and a size, without the cell's margins, so both showed cut.
void widenDetailColumns(QFileDialog &box)
{
    constexpr int SizeColumn = 1;
    constexpr int DateColumn = 3;
    constexpr qint64 LargestUnit = qint64(1) << 40;

    auto *list = box.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    const QLocale locale = QLocale::system();
    int sizeWidth = 0;
    for (qint64 unit = 1; unit <= LargestUnit; unit *= 1024)
        sizeWidth
            = std::max(sizeWidth, cellWidth(*list, locale.formattedDataSize(unit * 1024 - 1)));
    int dateWidth = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime date(QDate(2000, month, 28), QTime(20, 58, 58));
        dateWidth
            = std::max(dateWidth, cellWidth(*list, locale.toString(date, QLocale::ShortFormat)));
    }
    QHeaderView *header = list->header();
    header->resizeSection(SizeColumn, std::max(header->sectionSize(SizeColumn), sizeWidth));
    header->resizeSection(DateColumn, std::max(header->sectionSize(DateColumn), dateWidth));
}

// The side panel is never narrower than its widest drive entry, nor the detail list than its
// columns, so the dialog opens wide enough to show both whole.
void keepDrivesAndColumnsInView(QFileDialog &box)
{
    auto *panel = box.findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    auto *list = box.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!panel || !list)
        return;
    // A label as long as a UUID still shows whole on a screen 1000 pixels wide.
    const int widestPanel = box.screen()->availableGeometry().width() / 3;
    panel->setMinimumWidth(
        std::min(widestPanel, panel->sizeHintForColumn(0) + 2 * panel->frameWidth()));
    list->setMinimumWidth(list->header()->length() + 2 * list->frameWidth()
        + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}

} // namespace

void showOpenDialog(OpenDialog &dialog, const DrivePaths &paths, const LookAtMedium &lookAt)
{
    const Start start = startOf(dialog, paths, lookAt);
    OpenBox box(
        QApplication::activeWindow(), dialog.title, (dialog.flags & OFN_NOREADONLYRETURN) != 0);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(
        (dialog.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // OFN_HIDEREADONLY asks for no read-only box, and Qt's dialog has none; OFN_LONGNAMES
    // asks for long names, which it always shows.
    box.setOption(QFileDialog::DontResolveSymlinks, (dialog.flags & OFN_NODEREFERENCELINKS) != 0);
    box.setOption(QFileDialog::HideNameFilterDetails);
    // Patterns match names in any case, as on the media's own file systems: "SETUP.EXE" is
    // an "*.exe" file.
    box.setFilter(box.filter() & ~QDir::CaseSensitive);
    box.setNameFilters(nameFilters(dialog.filter));
    listDrivesInSidePanel(box, paths.drives());
    widenDetailColumns(box);
    keepDrivesAndColumnsInView(box);
    if (!start.folder.isEmpty())
        box.setDirectory(start.folder);
    if (!start.selected.isEmpty())
        box.selectFile(start.selected);

    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return;
    // In drive form where it lies on a listed drive, as every path the window shows.
    const QString chosen = box.selectedFiles().constFirst();
    const QString onDrive = paths.driveFormOf(chosen);
    dialog.fileName = onDrive.isEmpty() ? chosen : onDrive;
}

} // namespace host
