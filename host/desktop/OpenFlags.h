#pragma once

#include <QtGlobal>

namespace host {

// The OFN_* flag values of the common Open dialog, as OpenDialog::flags carries them. The
// host gives each its meaning on the platform.
inline constexpr quint32 OFN_HIDEREADONLY = 0x4;
inline constexpr quint32 OFN_FILEMUSTEXIST = 0x1000;
inline constexpr quint32 OFN_NOREADONLYRETURN = 0x8000;
inline constexpr quint32 OFN_NODEREFERENCELINKS = 0x100000;
inline constexpr quint32 OFN_LONGNAMES = 0x200000;

} // namespace host
