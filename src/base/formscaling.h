// Form scaling: a window designed for 96 pixels per inch takes its outer
// size times the screen's logical pixels per inch divided by 96, cut
// towards zero, once when it is created.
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
