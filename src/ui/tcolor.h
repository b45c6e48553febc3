// SPDX-License-Identifier: GPL-3.0-or-later
// Colour values as the settings file and the colour schemes hold them: 0 to
// 0xFFFFFF an RGB colour with red in the lowest byte (0x00BBGGRR), a negative
// value -(n + 1) the system colour n by the Windows COLOR_* numbering, of
// which -6 (the window background) is the one the program produces.
#pragma once

#include <QColor>
#include <QtGlobal>

constexpr qint32 clWindow = -6;

// The colour for painting; system colours come from the application palette,
// a system colour without a counterpart there paints as the window background.
QColor ColorFromTColor(qint32 color);
