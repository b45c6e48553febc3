// SPDX-License-Identifier: GPL-3.0-or-later
// The style's standard icons, each made once per style and shared after:
// the style reads and decodes its icon files at every call.
#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

// widget's style's standard icon which, as QStyle::standardIcon gives it
// the first time; main thread only.
QIcon StandardIcon(const QWidget *widget, QStyle::StandardPixmap which);

