#pragma once

#include "host/Host.h"

#include <QDialog>
#include <QIcon>

namespace ui {

// The About button: shows the borderless, draggable about box modally over `parent`.
void ShowAbout(host::Host &host, const QIcon &icon, QWidget *parent);

} // namespace ui
