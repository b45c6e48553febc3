// Form scaling by the screen's logical pixels per inch.
#include "shell/formscaling.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

int ScaleToScreen(int value, int pixelsPerInch)
{
    // Floating point as the rule says; std::trunc cuts towards zero for
    // negative lengths as well.
    const double scaled = static_cast<double>(value) * static_cast<double>(pixelsPerInch) / 96.0;
    return static_cast<int>(std::trunc(scaled));
}

int ScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const int ppi = qRound(screen->logicalDotsPerInchY());
    return ppi > 0 ? ppi : 96;
}

int ScaleToScreen(int value)
{
    return ScaleToScreen(value, ScreenPixelsPerInch());
}

void ScaleFormToScreen(QWidget *form, int designWidth, int designHeight)
{
    const int width = ScaleToScreen(designWidth);
    const int height = ScaleToScreen(designHeight);
    form->resize(width, height);
}
