#include "FakeFields.h"

#include "editor/DisplayRules.h"

namespace {

// Assigns and counts when the value really differs.
template<typename T> bool change(T &field, const T &value, int &counter)
{
    if (field == value)
        return false;
    field = value;
    ++counter;
    return true;
}

} // namespace

void FakeFields::setRun(const QString &text)
{
    change(runText, text, changes.run);
    runTypedMark = false;
}

void FakeFields::setIcon(const QString &text)
{
    change(iconText, text, changes.icon);
    iconTypedMark = false;
}

void FakeFields::typeRun(const QString &text)
{
    change(runText, text, changes.run);
    runTypedMark = true;
}

void FakeFields::typeIcon(const QString &text)
{
    change(iconText, text, changes.icon);
    iconTypedMark = true;
}

void FakeFields::setPreview(const QImage &image)
{
    change(picture, image, changes.preview);
}

void FakeFields::setEnabledAll(int value)
{
    if (change(all, value, changes.enabledAll))
        editor::ShowEnabledAll(*this);
}

void FakeFields::setEnabledRun(int value)
{
    if (change(runFlag, value, changes.enabledRun))
        editor::ShowEnabledRun(*this);
}

void FakeFields::setEnabledIcon(int value)
{
    if (change(iconFlag, value, changes.enabledIcon))
        editor::ShowEnabledIcon(*this);
}

void FakeFields::setCopyIcon(int value)
{
    change(copy, value, changes.copyIcon);
}

void FakeFields::setCopyIconEnabled(bool enabled)
{
    change(copyEnabled, enabled, changes.copyIconEnabled);
}

void FakeFields::setCopyIconCaption(const QString &caption)
{
    change(copyCaption, caption, changes.copyIconCaption);
}

void FakeFields::setRunLabel(const QString &caption)
{
    change(runCaption, caption, changes.runLabel);
}

void FakeFields::setIconLabel(const QString &caption)
{
    change(iconCaption, caption, changes.iconLabel);
}

void FakeFields::setFrameVisible(int index, bool visible)
{
    change(frames[index], visible, changes.frames);
}

void FakeFields::setTitle(const QString &title)
{
    change(titleText, title, changes.title);
}
