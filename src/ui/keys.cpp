// SPDX-License-Identifier: GPL-3.0-or-later
// The typed character of a key press, the offer of a key to a handler and
// the momentary focus losses.
#include "ui/keys.h"

#include "ui/errorreport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

// Turns Qt key events into single characters, lets a handler take them first, and sorts passing
// focus losses from real ones. Character 0 means "nothing typed" throughout, so the result of
// TypedChar can go straight into OfferKey, which ignores it.
QChar TypedChar(const QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(ctrl ? 10 : 13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(ctrl ? 127 : 8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(9);
    case Qt::Key_Delete:
        return QChar(0);
    default:
        break;
    }
    // Shift is masked out, so Ctrl+Shift+C still gives 3 (C - A + 1). Ctrl and Alt together match
    // neither test below and reach the text, as AltGr characters need on Windows.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier) {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return QChar(event->key() - Qt::Key_A + 1);
        return QChar(0);
    }
    if (mods == Qt::AltModifier)
        return QChar(0); // menu accelerators, not typing
    const QString text = event->text();
    if (text.size() != 1)
        return QChar(0);
    const QChar c = text.at(0);
    if (c.unicode() < 32 || c.unicode() == 127)
        return QChar(0);
    return c;
}

bool OfferKey(QWidget *widget, const TKeyPressEvent &hook, QKeyEvent *event, QChar &key)
{
    if (!hook || key.isNull())
        return false;
    // A hook that throws, even the silent abort, consumes the key whatever it left in it.
    if (RunGuarded(widget, [&] { hook(key); }) && !key.isNull())
        return false;
    event->accept();
    return true;
}

bool IsMomentaryFocusLoss(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason;
}

void FollowMomentaryFocusLoss(QWidget *control, std::function<bool()> entered, std::function<void()> leave)
{
    // control as context object ends the connection with it. now is null when the application
    // loses the focus, which is no leaving; entered() must turn false after leave(), or the next
    // focus change calls it again.
    QObject::connect(qApp, &QApplication::focusChanged, control,
                     [control, entered = std::move(entered), leave = std::move(leave)](QWidget *, QWidget *now) {
                         if (now && now != control && !control->hasFocus() && now->window() == control->window()
                             && !qobject_cast<QMenuBar *>(now) && entered())
                             leave();
                     });
}
