#pragma once

#include <QImage>
#include <QString>

namespace editor {

// The editor's whole state: the values held by the main window's controls, named after
// them. Check box values are 0 or 1; changing one raises the box's click event, and with it
// the box's display rule; setting the value it already has raises nothing.
class Fields
{
public:
    virtual ~Fields() = default;

    // The drive list's current entry, such as "c: [system]".
    virtual QString drive() const = 0;

    // Setting a text, as the program does, clears its typed mark.
    virtual QString run() const = 0;
    virtual void setRun(const QString &text) = 0;
    // TIcon
    virtual QString icon() const = 0;
    virtual void setIcon(const QString &text) = 0;
    // Whether Run's text, and TIcon's, was typed by the user or put in by the Open dialog
    // since the program last set it (a load sets both): such a text may be a platform path
    // ("/media/stick/x.exe") to be taken in drive form.
    virtual bool runTyped() const = 0;
    virtual void setRunTyped(bool typed) = 0;
    virtual bool iconTyped() const = 0;
    virtual void setIconTyped(bool typed) = 0;
    // What the last load left in Run and in TIcon. A save keeps the file's own lines of a value
    // whose field still holds it.
    virtual QString loadedRun() const = 0;
    virtual void setLoadedRun(const QString &text) = 0;
    virtual QString loadedIcon() const = 0;
    virtual void setLoadedIcon(const QString &text) = 0;
    // DIcon; the null image clears it.
    virtual void setPreview(const QImage &picture) = 0;

    virtual int enabledAll() const = 0;
    virtual void setEnabledAll(int value) = 0;
    virtual int enabledRun() const = 0;
    virtual void setEnabledRun(int value) = 0;
    virtual int enabledIcon() const = 0;
    virtual void setEnabledIcon(int value) = 0;

    // CIcon: value, enabled state, Tag and caption.
    virtual int copyIcon() const = 0;
    virtual void setCopyIcon(int value) = 0;
    virtual bool copyIconEnabled() const = 0;
    virtual void setCopyIconEnabled(bool enabled) = 0;
    virtual QString copyIconTag() const = 0;
    virtual void setCopyIconCaption(const QString &caption) = 0;

    // ERun and EIcon
    virtual void setRunLabel(const QString &caption) = 0;
    virtual void setIconLabel(const QString &caption) = 0;

    // The Frame array: 0 the "Icon:" group, 1 the "Run:" group.
    virtual int frameCount() const = 0;
    virtual void setFrameVisible(int index, bool visible) = 0;

    virtual void setTitle(const QString &title) = 0;
};

} // namespace editor
