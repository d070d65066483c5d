#include "host/OpenDialogBox.h"

#include "host/OpenDialogSupport.h"
#include "host/OpenFlags.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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

// Opens on the file named, selected; else in the folder it names, its name typed in; else in
// the drive's root.
void startAt(QFileDialog &box, const OpenDialog &dialog, const DrivePaths &paths)
{
    const QString name = paths.drivePath(dialog.fileName, dialog.drive);
    if (!name.isEmpty()) {
        try {
            const QFileInfo file(paths.existing(name));
            if (!file.isDir()) {
                box.setDirectory(file.absolutePath());
                box.selectFile(file.fileName());
                return;
            }
        } catch (const Failure &) { }
        try {
            box.setDirectory(paths.existing(folderOf(name)));
            box.selectFile(name.mid(folderOf(name).size() + 1));
            return;
        } catch (const Failure &) { }
    }
    try {
        box.setDirectory(paths.existing(dialog.drive + QLatin1Char('\\')));
    } catch (const Failure &) { }
}

} // namespace

void showOpenDialog(OpenDialog &dialog, const DrivePaths &paths)
{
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
    startAt(box, dialog, paths);

    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return;
    dialog.fileName = paths.drivePath(box.selectedFiles().constFirst(), dialog.drive);
}

} // namespace host
