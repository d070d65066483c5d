#include "editor/AutorunRewrite.h"

#include "editor/Rules.h"
#include "host/Host.h"

namespace editor {

AutorunRewrite::AutorunRewrite(AutorunChanges changes, bool headerAtTop, Write write)
    : changes(std::move(changes))
    , write(std::move(write))
{
    if (headerAtTop)
        writeHeader();
}

void AutorunRewrite::take(const QString &line)
{
    if (line.isEmpty() || line.size() >= host::KeptLineLength)
        return;
    if (!header && IsAutorunHeader(line)) {
        writeHeader();
        return;
    }
    const AutorunLine::Kind kind = AutorunLineKind(line);
    if ((kind == AutorunLine::Program && changes.run)
        || (kind == AutorunLine::Icon && changes.icon))
        return;
    write(line);
    written = true;
}

bool AutorunRewrite::finish()
{
    if (!header && written)
        return false;
    if (!header)
        writeHeader();
    return true;
}

void AutorunRewrite::writeHeader()
{
    write(QStringLiteral("[autorun]"));
    for (const QString &line : changes.lines)
        write(line);
    header = true;
    written = true;
}

} // namespace editor
