// SPDX-License-Identifier: GPL-3.0-or-later
// The date edit field: a line edit that takes only digits and the date
// separator, selects one part of the date at a time, commits its text as a
// date when the focus leaves it (an empty text becomes today, a text that is
// no date is refused and kept for correcting), and opens the calendar popup
// from the small button inside its right edge.
#pragma once

#include "ui/errorreport.h"
#include "ui/events.h"
#include "dates/datetime.h"

#include <QLineEdit>
#include <QList>
#include <QPushButton>

#include <functional>

class TDateEdit;

// Events in the manner of the form designer: the sender is the control that
// raises them. A key-press handler consumes the key by setting it to 0.
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;

// The drop-down button placed inside the field's right edge. Its picture is
// the resource "CALPOPUP"; a click opens the calendar popup for its field.
class TDateButton : public QPushButton {
    Q_OBJECT

public:
    explicit TDateButton(TDateEdit *owner);

    // Creates the calendar popup for the field, runs it modally and destroys
    // it; the popup hands a chosen date to the field itself. Connected to
    // clicked() first, so it runs before any other handler of the click.
    void Click();
};

class TDateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *owner = nullptr);
    ~TDateEdit() override;

    // Commits a date value: a value equal to Date changes nothing; otherwise
    // Date takes it, the text shows it in DateFormat (empty for 0) and
    // OnDateChange is raised.
    void SetDate(TDateTime value);

    // The positions of the first two separators in the text (1-based); a
    // second separator that is not found leaves SecondSeparatorPos as it was.
    void FindSeparators();
    // CurrentPart from the caret: up to FirstSeparatorPos is part 1, up to
    // SecondSeparatorPos part 2, beyond it part 3.
    void PartFromCaret();
    // Selects CurrentPart; positions outside the text are clamped to it.
    void SelectPart();

    // The text area inside the frame in the field's own coordinates: the
    // rectangle the calendar popup is placed against.
    QRect ClientRect() const;

    // Whether the text is a date or empty (which becomes today when the
    // field is left). Any other text is refused here and now: the message
    // "'<text>' ist kein gültiges Datum", the whole text selected, the focus
    // left where it is. For a key that would leave the field, before it
    // moves the focus, so that nothing typed after it lands elsewhere.
    bool CheckText();
    // Before the calendar opens on the text: CheckText, except that a text
    // just refused on leaving (the press on the button took the focus) is
    // not reported twice. The focus comes back to the field when refused.
    bool CheckTextForCalendar();

    TDateButton *Button = nullptr;
    // The committed date; 0 until the first sizing or a commit. Read it here,
    // write it through SetDate.
    TDateTime Date = 0;
    TNotifyEvent OnDateChange;
    // The user changed the text: typed, deleted or pasted into it, or took a
    // date from the calendar popup that differs from what the field showed.
    // Not raised for changes made by code, nor for the commit on leaving.
    TNotifyEvent OnChange;
    // The colour (Windows RGB, 0x00BBGGRR) in which the calendar paints the
    // days of MarkedDates.
    qint32 ValidDateColor = 0x00FF0000;
    QList<TDateTime> MarkedDates;
    QString Separator;   // at most 1 character
    QString DateFormat;  // at most 20 characters
    qint16 CurrentPart = 1;
    qint16 FirstSeparatorPos = 0;
    qint16 SecondSeparatorPos = 0;

    // The base edit's events, raised before the field's own handling. The
    // key-press event is reached by Enter only.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;
    TMouseEvent OnMouseUp;

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void DoEnter();
    void DoExit();
    // A text that is no date on leaving: the focus comes back, the text
    // stays and is selected whole, and the message is shown unless the move
    // that took the focus has shown it already (a save that read the text).
    void RefuseOnExit();

    // Whether the field holds the focus of its window in the sense of enter
    // and exit: a change of the active window, a context menu or the menu
    // bar's keyboard mode takes the keyboard focus away without leaving the
    // field.
    bool m_entered = false;
    // The text as it stands was refused on leaving; any change clears it.
    bool m_refused = false;
};
