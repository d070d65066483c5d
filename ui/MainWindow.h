#pragma once

#include "editor/Editor.h"
#include "editor/Fields.h"
#include "host/Host.h"
#include "ui/BusyWait.h"
#include "ui/HandlerGuard.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ui {

class DriveList;

// Main: the editor window. Its controls hold every editor field; each control's event runs
// the operation that handles it. A QDialog, since only a dialog gives Enter to the default
// button and Esc to reject() wherever the focus is.
class MainWindow : public QDialog, public editor::Fields
{
    Q_OBJECT

public:
    explicit MainWindow(host::Host &system, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The window's load: centre on the screen, load the drive the list starts on, show,
    // then start the consistency tick. A load that waits for its medium shows the window
    // meanwhile.
    void start();

    QString drive() const override;
    QString run() const override;
    void setRun(const QString &text) override;
    QString icon() const override;
    void setIcon(const QString &text) override;
    bool runTyped() const override;
    void setRunTyped(bool typed) override;
    bool iconTyped() const override;
    void setIconTyped(bool typed) override;
    QString loadedRun() const override;
    void setLoadedRun(const QString &text) override;
    QString loadedIcon() const override;
    void setLoadedIcon(const QString &text) override;
    void setPreview(const QImage &picture) override;
    int enabledAll() const override;
    void setEnabledAll(int value) override;
    int enabledRun() const override;
    void setEnabledRun(int value) override;
    int enabledIcon() const override;
    void setEnabledIcon(int value) override;
    int copyIcon() const override;
    void setCopyIcon(int value) override;
    bool copyIconEnabled() const override;
    void setCopyIconEnabled(bool enabled) override;
    QString copyIconTag() const override;
    void setCopyIconCaption(const QString &caption) override;
    void setRunLabel(const QString &caption) override;
    void setIconLabel(const QString &caption) override;
    int frameCount() const override;
    void setFrameVisible(int index, bool visible) override;
    void setTitle(const QString &title) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildControls();
    // Moves the window so that its outer frame is centred on the system's screen.
    void centre();
    // The window's icon and the program's, set once.
    void useProgramIcon();
    void connectEvents();
    // Connects a control's event to its handler, which runs as one operation.
    template<typename Sender, typename Signal>
    void on(Sender *sender, Signal signal, std::function<void()> handler);
    // LoadDrive of the selected drive, whose medium the window then holds.
    void loadDrive();
    void followDrives();
    // Fills the list and selects the entry of `root` ("e:"), without a change event.
    void fillDriveList(const QString &root);

    host::Host &system;
    editor::Editor autorun;
    HandlerGuard guard {[this] { followDrives(); }};
    // How the window waits for a medium; made once the controls are there.
    std::unique_ptr<BusyWait> waiting;
    bool starting = false; // while start() loads the first drive
    bool closed = false; // the window has been closed: the program ends
    // The medium of the selected drive as the window took it (start() loads the drive the
    // list starts on), with its device once that is known. A drive is its medium, not its
    // letter: an entry that names another medium now is a drive that went away.
    std::optional<host::Drive> selectedMedium;
    // The outer size the window was last centred with.
    QSize centredOuterSize;
    // What the last load left in Run and TIcon (Fields::loadedRun).
    QString loadedRunText;
    QString loadedIconText;

    DriveList *driveList = nullptr;
    std::array<QGroupBox *, 2> frames {};
    QLabel *iconPreview = nullptr;
    QPushButton *iconBrowse = nullptr;
    QLabel *iconLabel = nullptr;
    QCheckBox *iconFlag = nullptr;
    QLineEdit *iconText = nullptr;
    QCheckBox *copyBox = nullptr;
    QLineEdit *runText = nullptr;
    QPushButton *runBrowse = nullptr;
    QLabel *runLabel = nullptr;
    QCheckBox *runFlag = nullptr;
    QLabel *notEnabled = nullptr;
    QPushButton *aboutButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *quitButton = nullptr;
    QCheckBox *enabledAllBox = nullptr;
    QTimer *checker = nullptr;
};

} // namespace ui
