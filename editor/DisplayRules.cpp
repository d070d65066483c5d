/*
 * Carries the check box values in Fields over to the frames' visibility and the two label texts.
 * Any nonzero value counts as set, so -1 shows the same as 1.
 */
#include "editor/DisplayRules.h"

namespace editor {

namespace {

const QString Enabled = QStringLiteral("Enabled");
const QString Disabled = QStringLiteral("Disabled");

} // namespace

void ShowEnabledAll(Fields &fields)
{
    const bool visible = fields.enabledAll() != 0;
    for (int index = 0; index < fields.frameCount(); ++index)
        fields.setFrameVisible(index, visible);
}

void ShowEnabledRun(Fields &fields)
{
    fields.setRunLabel(fields.enabledRun() != 0 ? Enabled : Disabled);
}

void ShowEnabledIcon(Fields &fields)
{
    fields.setIconLabel(fields.enabledIcon() != 0 ? Enabled : Disabled);
}

} // namespace editor
