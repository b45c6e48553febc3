// SPDX-License-Identifier: GPL-3.0-or-later
// The program's typefaces: the original's forms were laid out in Arial at
// pixel sizes, and the Liberation fonts stand in for it with the same
// metrics; the dialogs' own font, MS Sans Serif, is taken where it is
// installed and the same sans serif faces stand in for it elsewhere.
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

inline QFont MsSansSerifFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    return font;
}
