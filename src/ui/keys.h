// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and the focus as our controls see them: the typed character of a key
// press, the offer of a key to a control's key handler, and the focus losses
// that are no leaving of a control.
#pragma once

#include "ui/events.h"

#include <QChar>
#include <QtGlobal>

#include <functional>

class QKeyEvent;
class QWidget;

// The character a key press types, as Windows hands it to a control:
// printable characters, Enter as 13 and Ctrl+Enter as 10 (line feed),
// Backspace as 8 and Ctrl+Backspace as 127 (DEL), Escape as 27, Tab as 9,
// Ctrl+letter as its control character; 0 for keys that type nothing
// (arrows, function keys, Delete, Alt combinations, Ctrl with anything but
// a letter). X11 gives the Delete key the DEL character as its text; it
// still types nothing.
QChar TypedChar(const QKeyEvent *event);

// Offers key, typed by event, to hook where Qt called widget. True when the
// hook consumed it (set it to 0) or failed (its error is shown): the event is
// accepted and the widget must not handle it. Otherwise key holds what the
// hook left in it, perhaps another character. No hook or a null key: false.
bool OfferKey(QWidget *widget, const TKeyPressEvent &hook, QKeyEvent *event, QChar &key);

// A focus loss that is no leaving of the control: another window, a context
// menu or the menu bar (Alt) has the keys for a moment and Qt gives the focus
// back with the same reason.
bool IsMomentaryFocusLoss(Qt::FocusReason reason);

// The menu bar does not hand the focus back when a click puts it on another
// control of the window: after a momentary loss the control was left after
// all. Calls leave when the focus goes to another control of control's
// window than the menu bar while entered() still says the control holds it.
// The watch ends with control.
void FollowMomentaryFocusLoss(QWidget *control, std::function<bool()> entered, std::function<void()> leave);
