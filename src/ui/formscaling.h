// SPDX-License-Identifier: GPL-3.0-or-later
// Form scaling and placement: a window designed for 96 pixels per inch takes
// its outer size times the screen's logical pixels per inch divided by 96,
// cut towards zero, once when it is created; a window shown in the middle of
// the screen is centred there with its frame.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

inline int ScaleToScreen(int value, double pixelsPerInch)
{
    return static_cast<int>(static_cast<double>(value) * pixelsPerInch / 96.0);
}

inline double ScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// Scales the width, then the height, of a window designed at width x height.
inline void ScaleFormToScreen(QWidget &form, int width, int height)
{
    const double ppi = ScreenPixelsPerInch();
    form.resize(ScaleToScreen(width, ppi), ScaleToScreen(height, ppi));
}

// Centres window, frame included, on the available area of the screen it is
// on (the primary screen while it has none).
inline void CentreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
