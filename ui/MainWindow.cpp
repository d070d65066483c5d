#include "ui/MainWindow.h"

#include "editor/DisplayRules.h"
#include "editor/Rules.h"
#include "host/Twips.h"
#include "ui/AboutTarnwick.h"
#include "ui/ApplicationIcon.h"
#include "ui/Browse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>
#include <qdrawutil.h>

namespace ui {

namespace {

using host::twips;
using host::TwipsPerPixel;

constexpr int ClientWidth = 5895;
constexpr int ClientHeight = 2055;
constexpr int TickInterval = 100; // ms
// Small enough for every caption to show whole in its box.
constexpr int FontPointSize = 8;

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

// A frame as its children's places expect it: an etched border through the middle of the
// caption. Some styles draw the border below the caption, across the frame's top row.
class Frame : public QGroupBox
{
public:
    Frame(const QString &caption, QWidget *parent)
        : QGroupBox(caption, parent)
    {
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const QRect caption(CaptionIndent, 0, metrics.horizontalAdvance(title()) + 2 * CaptionGap,
            metrics.height());
        painter.setClipRegion(QRegion(rect()) - caption);
        const int line = metrics.height() / 2;
        qDrawShadeRect(&painter, 0, line, width(), height() - line, palette(), true);
        painter.setClipping(false);
        style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
            isEnabled(), title(), QPalette::WindowText);
    }

private:
    static constexpr int CaptionIndent = 6;
    static constexpr int CaptionGap = 2;
};

// Counts an operation as running while it is in scope, however it ends.
class OperationScope
{
public:
    explicit OperationScope(int &depth)
        : depth(depth)
    {
        ++depth;
    }
    ~OperationScope() { --depth; }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

private:
    int &depth;
};

} // namespace

MainWindow::MainWindow(host::Host &host, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , host(host)
    , editor(*this, host)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(WindowCaption);
    setWindowIcon(applicationIcon());
    QFont windowFont = font();
    windowFont.setPointSize(FontPointSize);
    setFont(windowFont);
    setFixedSize(ClientWidth / TwipsPerPixel, ClientHeight / TwipsPerPixel);

    buildControls();
    fillDriveList(editor::DriveRoot(host.currentDrive()));
    editor::ShowEnabledAll(*this);
    editor::ShowEnabledRun(*this);
    editor::ShowEnabledIcon(*this);
    connectEvents();
    driveList->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    driveList = place(new QComboBox(this), DriveName, twips(360, 120, 2535, 315));
    driveList->setAccessibleName(DriveName);
    // Qt on Linux takes a combo box's accessible name from its label, not from the box.
    auto *driveCaption = new QLabel(DriveName, this);
    driveCaption->setGeometry(0, 0, 0, 0);
    driveCaption->setBuddy(driveList);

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

void MainWindow::connectEvents()
{
    connect(driveList, &QComboBox::currentIndexChanged, this,
        [this] { route([this] { editor.LoadDrive(); }); });
    connect(enabledAllBox, &QCheckBox::toggled, this,
        [this] { route([this] { editor::ShowEnabledAll(*this); }); });
    connect(runFlag, &QCheckBox::toggled, this,
        [this] { route([this] { editor::ShowEnabledRun(*this); }); });
    connect(iconFlag, &QCheckBox::toggled, this,
        [this] { route([this] { editor::ShowEnabledIcon(*this); }); });
    connect(checker, &QTimer::timeout, this, [this] {
        // Events run one at a time: a tick that falls inside an open message box or dialog
        // is left to the next one.
        if (operationDepth == 0)
            route([this] { editor.SyncFields(); });
    });
    connect(okButton, &QPushButton::clicked, this, [this] { route([this] { editor.Commit(); }); });
    connect(runBrowse, &QPushButton::clicked, this,
        [this] { route([this] { BrowseForRun(*this, host); }); });
    connect(iconBrowse, &QPushButton::clicked, this,
        [this] { route([this] { BrowseForIcon(*this, host); }); });
    connect(aboutButton, &QPushButton::clicked, this,
        [this] { route([this] { ShowAbout(host, windowIcon(), this); }); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(iconText, &QLineEdit::textChanged, iconPreview, &QLabel::setAccessibleDescription);
    connect(&host, &host::Host::drivesChanged, this, &MainWindow::drivesChanged);
}

void MainWindow::start()
{
    // A native window first, so that whatever the window system already tells of the frame
    // goes into the centring.
    winId();
    centre();
    windowHandle()->installEventFilter(this);
    route([this] { editor.LoadDrive(); });
    show();
    checker->start();
}

void MainWindow::centre()
{
    const QSize screen = host.screenSize();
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
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::route(const std::function<void()> &handler)
{
    {
        const OperationScope scope(operationDepth);
        handler();
    }
    applyPendingDrives();
}

void MainWindow::applyPendingDrives()
{
    while (operationDepth == 0 && drivesPending) {
        drivesPending = false;
        const OperationScope scope(operationDepth);
        followDrives();
    }
}

void MainWindow::drivesChanged()
{
    drivesPending = true;
    applyPendingDrives();
}

void MainWindow::followDrives()
{
    // The selected drive stays selected and keeps its unsaved edits; only when it went
    // away does the list move to the current drive and load it.
    if (fillDriveList(editor::DriveRoot(drive())))
        return;
    fillDriveList(editor::DriveRoot(host.currentDrive()));
    editor.LoadDrive();
}

// By the root, since a drive keeps its letter while its label may change.
bool MainWindow::fillDriveList(const QString &root)
{
    const QStringList entries = host.driveEntries();
    const QSignalBlocker blocker(driveList);
    driveList->clear();
    driveList->addItems(entries);
    for (int index = 0; index < entries.size(); ++index) {
        if (editor::DriveRoot(entries.at(index)) == root) {
            driveList->setCurrentIndex(index);
            return true;
        }
    }
    return false;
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
}

void MainWindow::setTitle(const QString &title)
{
    setWindowTitle(title);
}

} // namespace ui
