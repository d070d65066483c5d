/*
 * Stores each value through change(), which bumps the shared `changes` counter only when the value
 * differs. The three enabled setters then run their display rule, and only after a real change, so
 * a rule never runs for a value already set.
 */
#include "FakeFields.h"

#include "editor/DisplayRules.h"

namespace {

// Assigns and counts when the value really differs.
template<typename T> bool change(T &field, const T &value, int &changes)
{
    if (field == value)
        return false;
    field = value;
    ++changes;
    return true;
}

} // namespace

void FakeFields::setRun(const QString &text)
{
    change(runText, text, changes);
    // The mark is set outside change(), so setting the same text again can clear it while
    // `changes` stays as it was.
    runTypedMark = false;
}

void FakeFields::setIcon(const QString &text)
{
    change(iconText, text, changes);
    iconTypedMark = false;
}

void FakeFields::typeRun(const QString &text)
{
    change(runText, text, changes);
    runTypedMark = true;
}

void FakeFields::typeIcon(const QString &text)
{
    change(iconText, text, changes);
    iconTypedMark = true;
}

void FakeFields::setPreview(const QImage &image)
{
    change(picture, image, changes);
}

void FakeFields::setEnabledAll(int value)
{
    // The field holds the new value before the rule runs, so a rule that sets that value again
    // stops at change() and does not recurse.
    if (change(all, value, changes))
        editor::ShowEnabledAll(*this);
}

void FakeFields::setEnabledRun(int value)
{
    if (change(runFlag, value, changes))
        editor::ShowEnabledRun(*this);
}

void FakeFields::setEnabledIcon(int value)
{
    if (change(iconFlag, value, changes))
        editor::ShowEnabledIcon(*this);
}

void FakeFields::setCopyIcon(int value)
{
    change(copy, value, changes);
}

void FakeFields::setCopyIconEnabled(bool enabled)
{
    change(copyEnabled, enabled, changes);
}

void FakeFields::setCopyIconCaption(const QString &caption)
{
    change(copyCaption, caption, changes);
}

void FakeFields::setRunLabel(const QString &caption)
{
    change(runCaption, caption, changes);
}

void FakeFields::setIconLabel(const QString &caption)
{
    change(iconCaption, caption, changes);
}

void FakeFields::setFrameVisible(int index, bool visible)
{
    // The index must be 0 or 1, the range frameCount() gives.
    change(frames[index], visible, changes);
}

void FakeFields::setTitle(const QString &title)
{
    change(titleText, title, changes);
}
