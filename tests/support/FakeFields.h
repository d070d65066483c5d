#pragma once

#include "editor/Fields.h"

#include <QImage>
#include <QString>

// The editor's fields as plain values: a setter only stores its value. The benchmarks use it
// as it is, so that what they measure is the editor's own work.
class PlainFields : public editor::Fields
{
public:
    PlainFields() = default;
    explicit PlainFields(QString driveEntry)
        : entry(std::move(driveEntry))
    { }

    QString drive() const override { return entry; }

    QString run() const override { return runText; }
    void setRun(const QString &text) override
    {
        runText = text;
        runTypedMark = false;
    }
    QString icon() const override { return iconText; }
    void setIcon(const QString &text) override
    {
        iconText = text;
        iconTypedMark = false;
    }
    bool runTyped() const override { return runTypedMark; }
    void setRunTyped(bool typed) override { runTypedMark = typed; }
    bool iconTyped() const override { return iconTypedMark; }
    void setIconTyped(bool typed) override { iconTypedMark = typed; }
    QString loadedRun() const override { return loadedRunText; }
    void setLoadedRun(const QString &text) override { loadedRunText = text; }
    QString loadedIcon() const override { return loadedIconText; }
    void setLoadedIcon(const QString &text) override { loadedIconText = text; }
    QImage preview() const { return picture; }
    void setPreview(const QImage &image) override { picture = image; }

    int enabledAll() const override { return all; }
    void setEnabledAll(int value) override { all = value; }
    int enabledRun() const override { return runFlag; }
    void setEnabledRun(int value) override { runFlag = value; }
    int enabledIcon() const override { return iconFlag; }
    void setEnabledIcon(int value) override { iconFlag = value; }

    int copyIcon() const override { return copy; }
    void setCopyIcon(int value) override { copy = value; }
    bool copyIconEnabled() const override { return copyEnabled; }
    void setCopyIconEnabled(bool enabled) override { copyEnabled = enabled; }
    QString copyIconTag() const override { return copyTag; }
    QString copyIconCaption() const { return copyCaption; }
    void setCopyIconCaption(const QString &caption) override { copyCaption = caption; }

    QString runLabel() const { return runCaption; }
    void setRunLabel(const QString &caption) override { runCaption = caption; }
    QString iconLabel() const { return iconCaption; }
    void setIconLabel(const QString &caption) override { iconCaption = caption; }

    int frameCount() const override { return 2; }
    bool frameVisible(int index) const { return frames[index]; }
    void setFrameVisible(int index, bool visible) override { frames[index] = visible; }

    QString title() const { return titleText; }
    void setTitle(const QString &title) override { titleText = title; }

protected:
    QString entry = QStringLiteral("c: [x]");
    QString runText;
    QString iconText;
    bool runTypedMark = false;
    bool iconTypedMark = false;
    QString loadedRunText;
    QString loadedIconText;
    QImage picture;
    int all = 0;
    int runFlag = 0;
    int iconFlag = 0;
    int copy = 0;
    bool copyEnabled = true;
    QString copyTag = QStringLiteral("Copy to drive ");
    QString copyCaption;
    QString runCaption = QStringLiteral("Disabled");
    QString iconCaption = QStringLiteral("Disabled");
    bool frames[2] = {false, false};
    QString titleText = QStringLiteral("Tarnwick");
};

// The editor's fields as plain values, for tests. A check box value that really changes runs
// its display rule, as the box's click event would; setting the value it already has does
// nothing. Every setter that really changes its field counts the change, so a test can state
// that an operation changed nothing.
class FakeFields : public PlainFields
{
public:
    using PlainFields::PlainFields;

    // Picks another drive in the list; like the list itself, this runs no operation.
    void setDrive(const QString &driveEntry) { entry = driveEntry; }

    void setRun(const QString &text) override;
    void setIcon(const QString &text) override;
    // As the user types: the text, marked typed.
    void typeRun(const QString &text);
    void typeIcon(const QString &text);
    void setPreview(const QImage &image) override;

    void setEnabledAll(int value) override;
    void setEnabledRun(int value) override;
    void setEnabledIcon(int value) override;

    void setCopyIcon(int value) override;
    void setCopyIconEnabled(bool enabled) override;
    void setCopyIconCaption(const QString &caption) override;

    void setRunLabel(const QString &caption) override;
    void setIconLabel(const QString &caption) override;

    void setFrameVisible(int index, bool visible) override;
    // The "No autorun.inf in use" label lies beneath the frames.
    bool notEnabledVisible() const { return !frames[0] && !frames[1]; }

    void setTitle(const QString &title) override;

    // How many times a field really changed.
    int changes = 0;
};
