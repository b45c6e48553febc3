// SPDX-License-Identifier: GPL-3.0-or-later
// The bound edit.
#include "boundwidgets/dbedit.h"

#include "boundwidgets/boundhooks.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_link.OnActiveChange = [this] { activeChanged(); };
    m_link.OnDataChange = [this] { loadFromField(); };
    m_link.OnUpdateData = [this] { writeToField(); };
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::textWasEdited);
    FollowMomentaryFocusLoss(this, [this] { return m_focused; }, [this] { leave(); });
    activeChanged();
}

void TDBEdit::activeChanged()
{
    const TField *field = m_link.Field();
    // Only a text field has a length of its own; numbers and dates are
    // limited by what converts.
    setMaxLength(field && field->DataType() == TFieldType::ftString && field->Size() > 0
                     ? field->Size()
                     : 32767);
    setAlignment(field && field->RightAligned() ? Qt::AlignRight : Qt::AlignLeft);
}

// Focused, the edit shows the text for editing; otherwise the text for
// showing (an amount with its currency format, for instance).
void TDBEdit::loadFromField()
{
    const TField *field = m_link.Field();
    QString value;
    if (field)
        value = m_focused ? field->Text() : field->DisplayText();
    // Keeps the cursor where the user put it when the text is the same,
    // which it is when the first change starts editing.
    if (value != text())
        setText(value);
}

void TDBEdit::writeToField()
{
    if (TField *field = m_link.Field())
        field->SetText(text());
}

// Starts editing for a change the user is about to make; false when the
// record cannot be edited now (then the change must not happen).
bool TDBEdit::startEdit()
{
    if (!m_link.CanModify())
        return false;
    bool editing = false;
    RunGuarded(this, [&] { editing = m_link.Edit(); });
    return editing;
}

// Every user change of the text, typed or not (paste from the context menu,
// drag and drop, undo): the first one starts editing, and if that fails the
// change is taken back.
void TDBEdit::textWasEdited(const QString &newText)
{
    if (!m_link.Editing()) {
        if (!startEdit()) {
            m_link.Reset();
            return;
        }
        if (text() != newText)
            setText(newText); // starting to edit reloaded the field's text
    }
    m_link.SetModified();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    const bool deleting = event->key() == Qt::Key_Delete
        || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier);
    if (deleting && !startEdit()) {
        event->accept();
        return;
    }

    const QChar typed = TypedChar(event);
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    QChar key = typed;
    if (OfferKey(this, OnKeyPress, event, key))
        return;

    const ushort code = key.unicode();
    if (code == 127) { // Ctrl+Backspace types DEL, which no field takes
        event->accept();
        return;
    }
    const TField *field = m_link.Field();
    if (code >= 32 && field && !field->IsValidChar(key)) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (code == 27) { // Escape: the field's value again
        m_link.Reset();
        selectAll();
        event->accept();
        return;
    }
    // Characters that change the text: Backspace, Ctrl+V, Ctrl+X, printable.
    if (code == 8 || code == 22 || code == 24 || code >= 32) {
        if (!startEdit()) {
            event->accept();
            return;
        }
    }
    if (key != typed) {
        // The hook put another character in place of the typed one.
        if (code >= 32)
            insert(QString(key));
        else if (code == 8)
            backspace();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    m_focused = true;
    if (!m_link.Modified())
        loadFromField();
    QLineEdit::focusInEvent(event);
}

// Leaving the edit writes a changed text into the field, so that a text the
// field refuses is reported at once; the focus then comes back to it.
void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    QLineEdit::focusOutEvent(event);
    // A message box, a menu or the menu bar taking the focus for a moment is
    // no leaving.
    if (IsMomentaryFocusLoss(reason) || !m_focused)
        return;
    leave();
}

void TDBEdit::leave()
{
    m_focused = false;
    if (!m_link.Modified()) {
        loadFromField();
    } else {
        try {
            m_link.UpdateRecord();
        } catch (const EAbort &) {
            return;
        } catch (...) {
            refuseOnExit(CurrentErrorText());
            return;
        }
    }
    if (OnExit)
        RunGuarded(this, OnExit);
}

// Shown after the focus change has finished, never inside it; not again
// when the control that took the focus has shown an error meanwhile (its
// move ran into the same refusal through the save).
void TDBEdit::refuseOnExit(const QString &message)
{
    const int shownBefore = ShownErrorCount();
    QTimer::singleShot(0, this, [this, message, shownBefore] {
        if (ShownErrorCount() == shownBefore)
            ShowErrorMessage(this, message);
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}
