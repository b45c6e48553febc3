// SPDX-License-Identifier: GPL-3.0-or-later
// The style's standard icons, each made once per style and shared after:
// the style reads and decodes its icon files at every call. And icons from
// SVG drawings that read their drawing once, at the size it is first shown.
#pragma once

#include <QString>

#include <QIcon>
#include <QStyle>

class QWidget;

// widget's style's standard icon which, as QStyle::standardIcon gives it
// the first time; main thread only.
QIcon StandardIcon(const QWidget *widget, QStyle::StandardPixmap which);

// The drawing in file (an SVG, from the resources) as an icon: read and
// drawn when a size of it is first shown (Qt's own SVG icons read the
// drawing when made and again for every size), each size drawn once; the
// disabled look as the style makes it from the drawn one.
QIcon SvgIcon(const QString &file);
