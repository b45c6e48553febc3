// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of colour values to Qt colours.
#include "ui/tcolor.h"

#include <QGuiApplication>
#include <QPalette>

QColor ColorFromTColor(qint32 color)
{
    if (color >= 0) {
        const auto rgb = static_cast<quint32>(color);
        return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                      static_cast<int>((rgb >> 16) & 0xFFu));
    }
    const QPalette palette = QGuiApplication::palette();
    // The Windows COLOR_* index and the palette role that plays its part.
    switch (-static_cast<qint64>(color) - 1) {
    case 0:  // scroll bar
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 15: // button face
        return palette.color(QPalette::Button);
    case 1:  // desktop
    case 3:  // inactive caption
        return palette.color(QPalette::Window);
    case 2:  // active caption
    case 13: // highlight
        return palette.color(QPalette::Highlight);
    case 6:  // window frame
    case 7:  // menu text
    case 19: // inactive caption text
        return palette.color(QPalette::WindowText);
    case 8:  // window text
        return palette.color(QPalette::Text);
    case 9:  // caption text
    case 14: // highlighted text
        return palette.color(QPalette::HighlightedText);
    case 12: // application workspace
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 17: // grey text
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 20: // button highlight
        return palette.color(QPalette::Light);
    case 5:  // window background
    default:
        return palette.color(QPalette::Base);
    }
}
