// The program's one typeface: the original's forms were laid out in Arial at
// pixel sizes, and the Liberation fonts stand in for it with the same
// metrics.
#pragma once

#include <QFont>
#include <QString>

inline QFont ArialFont(int pixels, bool bold = false, bool italic = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
