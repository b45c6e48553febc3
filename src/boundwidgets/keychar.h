// The typed character of a key event as the key-press hooks of the bound
// widgets see it: printable characters, Enter as 13, Escape as 27, Backspace
// as 8, Tab as 9 and Ctrl+letter as its control character; 0 for keys that
// type nothing (arrows, function keys, Alt combinations).
#pragma once

#include "base/events.h"

#include <QChar>

#include <functional>

class QKeyEvent;

QChar KeyChar(const QKeyEvent *event);

class QWidget;

// Offers the typed character of event to hook, where Qt called the widget:
// true when the hook consumed the key (set it to 0) or failed (its error is
// shown), so that the widget must not handle the key itself.
bool KeyPressConsumed(QWidget *widget, const TKeyPressEvent &hook, QKeyEvent *event);


