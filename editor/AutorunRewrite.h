#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace editor {

// Which values a save changes (see AutorunRewrite), and the lines written for them.
struct AutorunChanges
{
    bool run = false;
    bool icon = false;
    QStringList lines; // ValueLines
};

// How a save rewrites the autorun.inf it replaces, one line at a time as it is read, so that a
// file of any size streams through. A value's lines are all the lines the reading rules take it
// from (open= for Run, icon= for TIcon), in whatever section. Those of a value the user did not
// change stay byte for byte where they stand, and nothing is written for it; a changed value's
// lines all go, and its new line follows the [autorun] header. The first [autorun] header is
// written "[autorun]" where it stands, or at the top of a file without one; every other line
// stays as it is spelt, where it is. Sections are as Windows reads them (IsAutorunHeader).
// Empty lines go, and so do lines as long as
// the reader keeps of a line (host::KeptLineLength), which may have lost their end.
class AutorunRewrite
{
public:
    using Write = std::function<void(const QString &line)>;

    // `headerAtTop` for a file known to have no [autorun] header.
    AutorunRewrite(AutorunChanges changes, bool headerAtTop, Write write);
    // The next line of the replaced file.
    void take(const QString &line);
    bool headerWritten() const { return header; }
    // After the last line. False where the file had no [autorun] header and lines were written
    // before that was known: the rewrite then starts over with the header at the top.
    bool finish();

private:
    void writeHeader();

    AutorunChanges changes;
    Write write;
    bool header = false;
    bool written = false;
};

} // namespace editor
