#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

namespace host {

// The text file rules on bytes, apart from any file, so they hold for every way a stream of
// bytes can arrive.

// Splits a byte stream into lines and decodes them. Lines end at CR LF, LF or CR. A BOM
// (UTF-8, UTF-16LE, UTF-16BE) decides for the whole stream and is not part of the first line;
// without one each line is UTF-8 when valid, else the 8-bit code page. Only the current read
// and the line being assembled are held in memory.
class LineDecoder
{
public:
    // Fills up to `size` bytes at `data`; returns how many, 0 at the end. May throw.
    using Read = std::function<qsizetype(char *data, qsizetype size)>;

    static constexpr qsizetype DefaultChunkSize = qsizetype(64) * 1024;

    explicit LineDecoder(Read read, qsizetype chunkSize = DefaultChunkSize);

    // Reads the next line without its line end into `line`, reusing its storage, so reading
    // a file line by line allocates only for lines longer than any before; false at the end.
    bool readLine(QString &line);

private:
    enum class Encoding { PerLine, Utf8, Utf16LE, Utf16BE };

    void start();
    bool fill();
    bool hasData() { return (end - begin >= unit && !lineFeedMayFollow) || awaitData(); }
    bool awaitData();
    qsizetype findLineEnd(bool &ascii) const;
    bool isLineFeedAt(qsizetype pos) const
    {
        const char *const at = buffer.constData() + pos;
        if (unit == 1)
            return at[0] == '\n';
        return encoding == Encoding::Utf16LE ? at[0] == '\n' && at[1] == 0
                                             : at[0] == 0 && at[1] == '\n';
    }
    void decode(QByteArrayView bytes, QString &line) const;

    Read read;
    QByteArray buffer;
    qsizetype begin = 0;
    qsizetype end = 0;
    // The start of a line that goes on past the bytes read so far.
    QByteArray pending;
    Encoding encoding = Encoding::PerLine;
    qsizetype unit = 1;
    bool started = false;
    bool exhausted = false;
    // The last line ended in a CR at the end of a read; an LF next belongs to that line end.
    bool lineFeedMayFollow = false;
};

// A file's bytes for `lines`, each followed by CR LF: the 8-bit code page when every
// character fits and the bytes read back as the same lines, else UTF-16LE after a BOM.
QByteArray encodeLines(const QStringList &lines);

} // namespace host
