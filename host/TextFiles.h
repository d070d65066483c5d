#pragma once

#include "host/Host.h"

namespace host {

// Text files at platform paths. Reading streams: BOM (UTF-8, UTF-16LE, UTF-16BE) decides for
// the whole file; without one each line is UTF-8 when valid, else the 8-bit code page. Only
// regular files are read. Writing uses the code page when every character fits and the bytes
// read back as the same text, else UTF-16LE with a BOM, and replaces the file only on a
// successful close().
std::unique_ptr<TextReader> openTextReader(const QString &path);
std::unique_ptr<TextWriter> openTextWriter(const QString &path);

} // namespace host
