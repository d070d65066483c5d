#include "ui/MainWindow.h"

#include "editor/DisplayRules.h"
#include "editor/Rules.h"
#include "host/desktop/Twips.h"
#include "ui/AboutTarnwick.h"
#include "ui/ApplicationIcon.h"
#include "ui/Browse.h"
#include "ui/DriveList.h"
#include "ui/Frame.h"
#include "ui/WindowFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace ui {

namespace {

using host::twips;
using host::TwipsPerPixel;

constexpr int ClientWidth = 5895;
constexpr int ClientHeight = 2055;
constexpr int TickInterval = 100; // ms
// Frame(1), the "Run:" group.
constexpr int RunFrame = 1;

const QString ModifiedMark = QStringLiteral("[*]");

const QString WindowCaption = QStringLiteral("Tarnwick");
const QString IconFrameCaption = QStringLiteral("Icon:");
const QString RunFrameCaption = QStringLiteral("Run:");
const QString BrowseCaption = QStringLiteral("...");
const QString CopyIconTag = QStringLiteral("Copy to drive ");
const QString NotEnabledCaption = QStringLiteral("No autorun.inf in use");
const QString AboutCaption = QStringLiteral("&About");
const QString OkCaption = QStringLiteral("&OK");
const QString QuitCaption = QStringLiteral("&Quit");
const QString EnabledAllCaption = QStringLiteral("Enable autorun.inf");

const QString DriveName = QStringLiteral("Drive");
const QString RunName = QStringLiteral("Program to launch");
const QString IconName = QStringLiteral("Icon file");
const QString PreviewName = QStringLiteral("Icon preview");
const QString RunBrowseName = QStringLiteral("Browse for program");
const QString IconBrowseName = QStringLiteral("Browse for icon");

template<typename Widget> Widget *place(Widget *widget, const QString &name, const QRect &geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLabel *label(QWidget *parent, const QString &name, const QRect &geometry,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *widget = place(new QLabel(parent), name, geometry);
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(alignment);
    return widget;
}

// EnabledRun and EnabledIcon: flags the tick keeps in step with the texts, never shown.
QCheckBox *hiddenFlag(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *box = place(new QCheckBox(parent), name, geometry);
    box->setFocusPolicy(Qt::NoFocus);
    box->hide();
    return box;
}

} // namespace

MainWindow::MainWindow(host::Host &system, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , system(system)
    , autorun(*this, system)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(WindowCaption);
    useWindowFont(*this);
    setFixedSize(ClientWidth / TwipsPerPixel, ClientHeight / TwipsPerPixel);

    buildControls();
    fillDriveList(editor::DriveRoot(system.currentDrive()));
    selectedMedium = system.medium(driveList->currentText());
    editor::ShowEnabledAll(*this);
    editor::ShowEnabledRun(*this);
    editor::ShowEnabledIcon(*this);
    connectEvents();
    driveList->setFocus();
    waiting = std::make_unique<BusyWait>(*this, *quitButton, guard, [this] {
        if (starting)
            show();
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    driveList = place(new DriveList(this), DriveName, twips(360, 120, 2535, 315));
    driveList->setAccessibleName(DriveName);
    // Qt on Linux takes a combo box's accessible name from its label, not from the box. The
    // label is hidden: it names the list for screen readers and shows nothing.
    auto *driveCaption = new QLabel(DriveName, this);
    driveCaption->setBuddy(driveList);
    driveCaption->hide();

    // Created before Frame1 so that the frame, opaque, covers it while shown.
    notEnabled = label(this, QStringLiteral("NotEnabled"), twips(120, 480, 2775, 255));
    notEnabled->setText(NotEnabledCaption);

    auto *iconFrame = place(
        new Frame(IconFrameCaption, this), QStringLiteral("Frame0"), twips(3000, 120, 2775, 1335));
    iconPreview = label(iconFrame, QStringLiteral("DIcon"), twips(120, 240, 480, 480));
    iconPreview->setScaledContents(true);
    iconPreview->setAccessibleName(PreviewName);
    iconBrowse = place(new QPushButton(BrowseCaption, iconFrame), QStringLiteral("BIcon"),
        twips(720, 240, 375, 255));
    iconBrowse->setAccessibleName(IconBrowseName);
    iconLabel = label(iconFrame, QStringLiteral("EIcon"), twips(1200, 240, 1455, 255),
        Qt::AlignRight | Qt::AlignVCenter);
    iconFlag = hiddenFlag(iconFrame, QStringLiteral("EnabledIcon"), twips(2400, 240, 255, 255));
    iconText = place(new QLineEdit(iconFrame), QStringLiteral("TIcon"), twips(720, 600, 1935, 285));
    iconText->setAccessibleName(IconName);
    copyBox = place(new QCheckBox(iconFrame), QStringLiteral("CIcon"), twips(120, 960, 2535, 255));

    auto *runFrame = place(
        new Frame(RunFrameCaption, this), QStringLiteral("Frame1"), twips(120, 480, 2775, 1095));
    runText = place(new QLineEdit(runFrame), QStringLiteral("Run"), twips(120, 240, 2535, 285));
    runText->setAccessibleName(RunName);
    runBrowse = place(new QPushButton(BrowseCaption, runFrame), QStringLiteral("BRun"),
        twips(120, 720, 375, 255));
    runBrowse->setAccessibleName(RunBrowseName);
    runLabel = label(runFrame, QStringLiteral("ERun"), twips(600, 720, 2055, 255),
        Qt::AlignRight | Qt::AlignVCenter);
    runFlag = hiddenFlag(runFrame, QStringLiteral("EnabledRun"), twips(2400, 720, 255, 255));

    frames = {iconFrame, runFrame};

    aboutButton = place(new QPushButton(AboutCaption, this), QStringLiteral("AboutBox"),
        twips(3000, 1560, 855, 375));
    okButton = place(
        new QPushButton(OkCaption, this), QStringLiteral("OK"), twips(3960, 1560, 855, 375));
    okButton->setDefault(true);
    quitButton = place(
        new QPushButton(QuitCaption, this), QStringLiteral("Quit"), twips(4920, 1560, 855, 375));
    enabledAllBox = place(new QCheckBox(EnabledAllCaption, this), QStringLiteral("EnabledAll"),
        twips(120, 1680, 2655, 255));

    checker = new QTimer(this);
    checker->setObjectName(QStringLiteral("Checker"));
    checker->setInterval(TickInterval);

    setTabOrder(driveList, iconBrowse);
    setTabOrder(iconBrowse, runText);
    setTabOrder(runText, runBrowse);
    setTabOrder(runBrowse, enabledAllBox);
    setTabOrder(enabledAllBox, aboutButton);
    setTabOrder(aboutButton, okButton);
    setTabOrder(okButton, quitButton);
    setTabOrder(quitButton, iconText);
    setTabOrder(iconText, copyBox);
}

template<typename Sender, typename Signal>
void MainWindow::on(Sender *sender, Signal signal, std::function<void()> handler)
{
    connect(sender, signal, this, [this, handler = std::move(handler)] { guard.run(handler); });
}

void MainWindow::connectEvents()
{
    on(driveList, &QComboBox::currentIndexChanged, [this] { loadDrive(); });
    on(enabledAllBox, &QCheckBox::toggled, [this] { editor::ShowEnabledAll(*this); });
    on(runFlag, &QCheckBox::toggled, [this] { editor::ShowEnabledRun(*this); });
    on(iconFlag, &QCheckBox::toggled, [this] { editor::ShowEnabledIcon(*this); });
    on(okButton, &QPushButton::clicked, [this] { autorun.Commit(); });
    on(runBrowse, &QPushButton::clicked, [this] { BrowseForRun(*this, system); });
    on(iconBrowse, &QPushButton::clicked, [this] { BrowseForIcon(*this, system); });
    on(aboutButton, &QPushButton::clicked, [this] { ShowAbout(system, windowIcon(), this); });
    connect(checker, &QTimer::timeout, this,
        [this] { guard.runUnlessBusy([this] { autorun.SyncFields(); }); });
    connect(&system, &host::Host::drivesChanged, this, [this] { guard.drivesChanged(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] { closed = true; });
    connect(iconText, &QLineEdit::textChanged, iconPreview, &QLabel::setAccessibleDescription);
}

void MainWindow::start()
{
    // A native window first, so that whatever the window system already tells of the frame
    // goes into the centring.
    winId();
    centre();
    windowHandle()->installEventFilter(this);
    starting = true;
    guard.run([this] { loadDrive(); });
    starting = false;
    // Closed while that load waited for its medium.
    if (closed)
        return;
    show();
    checker->start();
}

void MainWindow::centre()
{
    const QSize screen = system.screenSize();
    centredOuterSize = frameGeometry().size();
    const QSize outer = centredOuterSize * TwipsPerPixel;
    const int left = (screen.width() - outer.width()) / 2;
    const int top = (screen.height() - outer.height()) / 2;
    move(left / TwipsPerPixel, top / TwipsPerPixel);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Some window systems tell the frame only once they have decorated the mapped window:
    // centre again with it before the first paint.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        watched->removeEventFilter(this);
        if (frameGeometry().size() != centredOuterSize)
            centre();
        // Handing the icon's sizes to the window system would hold up the first paint by
        // some 0.2 ms: it goes once the window has painted.
        QTimer::singleShot(0, this, [this] { useProgramIcon(); });
    }
    return QDialog::eventFilter(watched, event);
}

bool MainWindow::event(QEvent *event)
{
    // A box opened before the window has painted, by the first load, shows the icon as well.
    if (event->type() == QEvent::WindowBlocked)
        useProgramIcon();
    return QDialog::event(event);
}

void MainWindow::useProgramIcon()
{
    if (testAttribute(Qt::WA_SetWindowIcon))
        return;
    setWindowIcon(applicationIcon());
    // The boxes and dialogs the program opens show it too.
    QApplication::setWindowIcon(windowIcon());
}

void MainWindow::loadDrive()
{
    selectedMedium = system.medium(drive());
    autorun.LoadDrive();
}

void MainWindow::followDrives()
{
    // The selected drive stays selected and keeps its unsaved edits; only when its medium
    // went away does the list move to the current drive and load it. The letter may have
    // come back for another medium meanwhile (while a box of the old one's load was open):
    // that one was never loaded, and OK must not write the old one's values to it. The list is
    // filled once, on the drive it ends on, so that the list dropped down changes once.
    const QString root = editor::DriveRoot(drive());
    const std::optional<host::Drive> now = system.medium(root);
    if (now && selectedMedium && host::sameMedium(*now, *selectedMedium)) {
        if (selectedMedium->device == 0)
            selectedMedium = now;
        fillDriveList(root);
        return;
    }
    fillDriveList(editor::DriveRoot(system.currentDrive()));
    loadDrive();
}

// By the root, since a drive keeps its letter while its label may change.
void MainWindow::fillDriveList(const QString &root)
{
    driveList->setEntries(system.driveEntries(), root);
}

QString MainWindow::drive() const
{
    return driveList->currentText();
}

QString MainWindow::run() const
{
    return runText->text();
}

void MainWindow::setRun(const QString &text)
{
    runText->setText(text);
}

QString MainWindow::icon() const
{
    return iconText->text();
}

void MainWindow::setIcon(const QString &text)
{
    iconText->setText(text);
}

// A line edit marks itself modified on each edit by the user; setText() clears the mark.
bool MainWindow::runTyped() const
{
    return runText->isModified();
}

void MainWindow::setRunTyped(bool typed)
{
    runText->setModified(typed);
}

bool MainWindow::iconTyped() const
{
    return iconText->isModified();
}

void MainWindow::setIconTyped(bool typed)
{
    iconText->setModified(typed);
}

QString MainWindow::loadedRun() const
{
    return loadedRunText;
}

void MainWindow::setLoadedRun(const QString &text)
{
    loadedRunText = text;
}

QString MainWindow::loadedIcon() const
{
    return loadedIconText;
}

void MainWindow::setLoadedIcon(const QString &text)
{
    loadedIconText = text;
}

void MainWindow::setPreview(const QImage &picture)
{
    if (picture.isNull())
        iconPreview->clear();
    else
        iconPreview->setPixmap(QPixmap::fromImage(picture));
}

int MainWindow::enabledAll() const
{
    return enabledAllBox->isChecked() ? 1 : 0;
}

void MainWindow::setEnabledAll(int value)
{
    enabledAllBox->setChecked(value != 0);
}

int MainWindow::enabledRun() const
{
    return runFlag->isChecked() ? 1 : 0;
}

void MainWindow::setEnabledRun(int value)
{
    runFlag->setChecked(value != 0);
}

int MainWindow::enabledIcon() const
{
    return iconFlag->isChecked() ? 1 : 0;
}

void MainWindow::setEnabledIcon(int value)
{
    iconFlag->setChecked(value != 0);
}

int MainWindow::copyIcon() const
{
    return copyBox->isChecked() ? 1 : 0;
}

void MainWindow::setCopyIcon(int value)
{
    copyBox->setChecked(value != 0);
}

bool MainWindow::copyIconEnabled() const
{
    return copyBox->isEnabled();
}

void MainWindow::setCopyIconEnabled(bool enabled)
{
    copyBox->setEnabled(enabled);
}

QString MainWindow::copyIconTag() const
{
    return CopyIconTag;
}

void MainWindow::setCopyIconCaption(const QString &caption)
{
    copyBox->setText(caption);
}

void MainWindow::setRunLabel(const QString &caption)
{
    runLabel->setText(caption);
}

void MainWindow::setIconLabel(const QString &caption)
{
    iconLabel->setText(caption);
}

int MainWindow::frameCount() const
{
    return int(frames.size());
}

void MainWindow::setFrameVisible(int index, bool visible)
{
    frames.at(index)->setVisible(visible);
    // "No autorun.inf in use" lies beneath the Run frame: hidden while the frame covers it,
    // so that screen readers are not told of a text nobody sees.
    notEnabled->setHidden(!frames.at(RunFrame)->isHidden());
}

void MainWindow::setTitle(const QString &title)
{
    // Qt reads "[*]" in a window title as the place of its modified mark; doubled, it is
    // shown as it stands, so a label holding it shows whole.
    setWindowTitle(QString(title).replace(ModifiedMark, ModifiedMark + ModifiedMark));
}

} // namespace ui
