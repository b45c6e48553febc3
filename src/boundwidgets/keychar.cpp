// Mapping of Qt key events to typed characters.
#include "boundwidgets/keychar.h"

#include "boundwidgets/boundhooks.h"

#include <QKeyEvent>

// Reduces a key event to one character and offers it to a hook. The key code is tested before the
// modifiers and the text, so Ctrl+Enter still gives 13. For a null character KeyPressConsumed
// returns false without calling the hook.
QChar KeyChar(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(9);
    case Qt::Key_Delete:
        return QChar(0);
    default:
        break;
    }
    // Ctrl and Alt held together match neither test below and go on to the event's text, which
    // keeps characters typed with AltGr where it is reported as Ctrl+Alt.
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

bool KeyPressConsumed(QWidget *widget, const TKeyPressEvent &hook, QKeyEvent *event)
{
    const QChar typed = KeyChar(event);
    if (typed.isNull() || !hook)
        return false;
    QChar key = typed;
    if (RunGuarded(widget, [&] { hook(key); }) && !key.isNull())
        return false;
    event->accept();
    return true;
}
