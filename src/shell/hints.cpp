// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting hints into tool tip and status bar text.
#include "shell/hints.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace {
// Keeps the whole hint in a dynamic property, since the tool tip or status tip that is set holds
// one part only. SetHint() stores it; StatusHintAt() reads it back through HintOf() and cuts out
// the long part when asked.
const char *const kHintProperty = "talveroHint";
}

QString GetShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void SetHint(QWidget *control, const QString &hint)
{
    control->setProperty(kHintProperty, hint);
    control->setToolTip(GetShortHint(hint));
}

void SetHint(QAction *item, const QString &hint)
{
    item->setProperty(kHintProperty, hint);
    item->setStatusTip(GetLongHint(hint));
}

QString HintOf(const QWidget *control)
{
    const QVariant hint = control->property(kHintProperty);
    return hint.isValid() ? hint.toString() : control->toolTip();
}

QString HintOf(const QAction *item)
{
    return item->property(kHintProperty).toString();
}

QString StatusHintAt(const QWidget *control)
{
    // The step after a window is null: the window's own hint still counts, but not that of a
    // window it belongs to.
    for (const QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString hint = HintOf(w);
        if (!hint.isEmpty())
            return GetLongHint(hint);
    }
    return QString();
}
