// Conversion of colour values to Qt colours.
#include "boundwidgets/tcolor.h"

#include <QGuiApplication>
#include <QPalette>

QColor ColorFromTColor(qint32 color)
{
    if (color >= 0) {
        const quint32 value = static_cast<quint32>(color);
        return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                      static_cast<int>((value >> 16) & 0xFF));
    }
    const QPalette palette = QGuiApplication::palette();
    switch (-color - 1) {
    case 4:  // menu
    case 15: // button face
    case 11: // inactive border
        return palette.color(QPalette::Button);
    case 6:  // window frame
    case 8:  // window text
        return palette.color(QPalette::Text);
    case 13: // highlight
        return palette.color(QPalette::Highlight);
    case 14: // highlighted text
        return palette.color(QPalette::HighlightedText);
    case 5:  // window background
    default:
        return palette.color(QPalette::Base);
    }
}
