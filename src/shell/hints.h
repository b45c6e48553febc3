// SPDX-License-Identifier: GPL-3.0-or-later
// Hints of controls and menu items: one text whose part before the first "|"
// is the tool tip and whose part after it is the status bar text.
#pragma once

#include <QString>

class QAction;
class QWidget;

// The part before the first "|"; the whole hint when it has none.
QString GetShortHint(const QString &hint);

// The part after the first "|"; the whole hint when it has none.
QString GetLongHint(const QString &hint);

// Gives a control its hint: its tool tip is the short part; the status bar
// shows the long part while the mouse rests over it (StatusHintAt()).
void SetHint(QWidget *control, const QString &hint);

// Gives a menu item its hint: its status text is the long part. Menu items
// show no tool tips.
void SetHint(QAction *item, const QString &hint);

// The hint of a control; a control that was given only a tool tip has that
// as its hint.
QString HintOf(const QWidget *control);
QString HintOf(const QAction *item);

// The status bar text while the mouse rests over control: the long part of
// the hint of the nearest enclosing control, within its window, that has a
// hint; empty when none has one.
QString StatusHintAt(const QWidget *control);
