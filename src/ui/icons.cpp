// SPDX-License-Identifier: GPL-3.0-or-later
// The shared standard icons.
#include "ui/icons.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QWidget>

QIcon StandardIcon(const QWidget *widget, QStyle::StandardPixmap which)
{
    QStyle *style = widget->style();
    // Keyed by the style too: a widget may have a style of its own, and a
    // style that goes frees its address for another one.
    struct Made {
        QPointer<QStyle> style;
        QIcon icon;
    };
    static QHash<QPair<const QStyle *, int>, Made> made;
    const QPair<const QStyle *, int> key(style, static_cast<int>(which));
    auto found = made.find(key);
    if (found == made.end() || found->style.isNull())
        found = made.insert(key, Made{style, style->standardIcon(which)});
    return found->icon;
}

