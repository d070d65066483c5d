#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace host {

// The system's 8-bit code page: Windows-1252 on platforms that have none of their own.
QString fromCodePage(QByteArrayView bytes);
// False when a character has no place in the code page; `bytes` is then unspecified.
bool toCodePage(QStringView text, QByteArray &bytes);

} // namespace host
