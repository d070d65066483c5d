#pragma once

#include "host/Host.h"
#include "host/files/Entry.h"
#include "host/files/FileSeam.h"

namespace host {

// Text files. Reading streams: BOM (UTF-8, UTF-16LE, UTF-16BE) decides for the whole file;
// without one each line is UTF-8 when valid, else the 8-bit code page. Writing streams too: it
// uses the code page while every character fits and the bytes read back as the same text, else
// starts over in UTF-16LE with a BOM (TextWriter::writeLine); the lines reach the temporary file
// a chunk at a time, close() flushes it, commit() replaces the file.
std::unique_ptr<TextReader> textReader(std::unique_ptr<InputFile> file);
std::unique_ptr<TextWriter> textWriter(Entry entry, std::shared_ptr<FileFaults> faults);
// How many bytes a text writer gathers before it writes them: the first chunk makes the new file.
inline constexpr qsizetype WrittenChunkSize = qsizetype(1024) * 1024;

// The same at a platform path, whose folder stands for a drive's root, on a worker of its own:
// for tests and benchmarks of the text rules on real files.
std::unique_ptr<TextReader> openTextReader(const QString &path);
std::unique_ptr<TextWriter> openTextWriter(const QString &path);

} // namespace host
