// SPDX-License-Identifier: GPL-3.0-or-later
// The date edit field and its drop-down button: key filter, part selection,
// the commit on leaving and the opening of the calendar popup.
#include "dateedit/dateedit.h"

#include "base/errors.h"
#include "ui/keys.h"
#include "dateedit/calpop.h"
#include "dates/datetext.h"
#include "dates/regional.h"

#include <QFocusEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

// The picture of the button lives in this static library; its resources have
// to be registered by name before the first use.
static void InitDateEditResources()
{
    Q_INIT_RESOURCE(dateedit);
}

namespace {

// What a key means to the field, on top of the character the key types.
enum class KeyKind {
    Navigation, // no character: arrows, Home, End, Delete, function keys
    Digit,
    Separator,
    Backspace,
    Enter,
    Dropped,    // any other character, control characters included
    Foreign,    // Escape and Alt combinations: the window's, never the field's
};

bool IsControlLetter(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    return (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e->key() >= Qt::Key_A
        && e->key() <= Qt::Key_Z;
}

KeyKind ClassifyKey(const QKeyEvent *e, const QString &separator)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        return KeyKind::Foreign;
    case Qt::Key_Delete:
        // X11 gives the key the DEL character as its text; it types nothing
        // and stays the edit's, as the other keys without a character.
        return KeyKind::Navigation;
    default:
        break;
    }
    const QChar c = TypedChar(e);
    if (c == QChar(13))
        return KeyKind::Enter; // Ctrl+Enter types a line feed instead
    if (c == QChar(8))
        return KeyKind::Backspace; // Ctrl+Backspace types DEL instead
    const QString text = e->text();
    if ((e->modifiers() & Qt::AltModifier) && !text.isEmpty())
        return KeyKind::Foreign;
    if (c >= u'0' && c <= u'9')
        return KeyKind::Digit;
    if (!c.isNull() && !separator.isEmpty() && c == separator.at(0))
        return KeyKind::Separator;
    // A key with a text but no typed character (Ctrl with a digit) types
    // nothing either.
    if (c.isNull() && text.isEmpty())
        return KeyKind::Navigation;
    return KeyKind::Dropped;
}

} // namespace

TDateButton::TDateButton(TDateEdit *owner)
    : QPushButton(owner)
{
    InitDateEditResources();
    setIcon(QIcon(QPixmap(QStringLiteral(":/dateedit/CALPOPUP"))));
    setIconSize(QSize(16, 16));
    // A child takes its parent's cursor and context menu unless told
    // otherwise; the edit's I-beam and menu do not belong on the button.
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &QAbstractButton::clicked, this, &TDateButton::Click);
}

void TDateButton::Click()
{
    auto *edit = qobject_cast<TDateEdit *>(parentWidget());
    if (!edit)
        return;
    // The popup starts on the field's date: a text that is none is
    // refused, and the user corrects it first.
    if (!edit->CheckTextForCalendar())
        return;
    QPointer<TDateEdit> field = edit;
    const QString before = edit->text();
    RunGuarded(edit, [edit] {
        // On the heap and watched: closing the field's window while the
        // popup runs destroys the popup with its owner.
        QPointer<TfrmCalPop> popup = new TfrmCalPop(edit);
        popup->exec();
        delete popup;
    });
    // A date taken from the calendar is the user's change of the text.
    if (field && field->text() != before && field->OnChange)
        RunGuarded(field, [field] { field->OnChange(field); });
}

TDateEdit::TDateEdit(QWidget *owner)
    : QLineEdit(owner)
{
    // The field keeps its own copies, read once; a locale or intl.ini that
    // gives no short date format leaves the field's own default.
    const RegionalSettings &settings = Regional();
    if (!settings.dateSeparator.isNull())
        Separator = QString(settings.dateSeparator);
    DateFormat = settings.shortDateFormatAsGiven.isEmpty() ? QStringLiteral("M/d/yyyy")
                                                           : settings.shortDateFormatAsGiven.left(20);
    Button = new TDateButton(this);
    Button->setVisible(true);
    FollowMomentaryFocusLoss(this, [this] { return m_entered; }, [this] {
        m_entered = false;
        RunGuarded(this, [this] { DoExit(); });
    });
    // Text dropped from elsewhere would bypass the key filter; a Windows 3.1
    // edit accepted no drops either.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, [this] { m_refused = false; });
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (OnChange)
            RunGuarded(this, [this] { OnChange(this); });
    });
}

TDateEdit::~TDateEdit()
{
    // The button is destroyed with its parent; nothing may reach it through
    // this reference from now on.
    Button = nullptr;
}

void TDateEdit::SetDate(TDateTime value)
{
    if (value == Date)
        return;
    Date = value;
    setText(Date == 0 ? QString() : FormatDate(DateFormat, Date));
    // Qt clears the modified flag on every setText, so it is set afterwards.
    setModified(true);
    if (OnDateChange)
        OnDateChange(this);
}

void TDateEdit::FindSeparators()
{
    const QString t = text();
    if (Separator.isEmpty()) {
        FirstSeparatorPos = 0;
        return;
    }
    const QChar separator = Separator.at(0);
    FirstSeparatorPos = static_cast<qint16>(t.indexOf(separator) + 1);
    for (qsizetype i = FirstSeparatorPos; i < t.size(); ++i) {
        if (t.at(i) == separator) {
            SecondSeparatorPos = static_cast<qint16>(i + 1);
            break;
        }
    }
}

void TDateEdit::PartFromCaret()
{
    // The caret is the selection's far end, as a Windows edit reports it.
    const int caret = hasSelectedText() ? selectionEnd() : cursorPosition();
    FindSeparators();
    if (caret <= FirstSeparatorPos)
        CurrentPart = 1;
    else if (caret <= SecondSeparatorPos)
        CurrentPart = 2;
    else
        CurrentPart = 3;
}

void TDateEdit::SelectPart()
{
    const int length = static_cast<int>(text().size());
    int start = 0;
    int end = 0;
    switch (CurrentPart) {
    case 1:
        start = 0;
        end = FirstSeparatorPos - 1;
        break;
    case 2:
        start = FirstSeparatorPos;
        end = SecondSeparatorPos - 1;
        break;
    default:
        start = SecondSeparatorPos;
        end = length;
        break;
    }
    // Stale separator positions can name places outside the text; as in a
    // Windows edit, a negative or too large position means the text's end.
    const auto clamp = [length](int position) {
        return position < 0 || position > length ? length : position;
    };
    start = clamp(start);
    end = clamp(end);
    setSelection(start, end - start);
}

QRect TDateEdit::ClientRect() const
{
    if (!hasFrame())
        return rect();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    return rect().adjusted(frame, frame, -frame, -frame);
}

bool TDateEdit::event(QEvent *e)
{
    // The field drops control characters, so a Ctrl+letter shortcut of the
    // window (Strg+A, Strg+B, ...) reaches the window from here, as menu
    // shortcuts do in a Windows program; Qt's edit would claim some.
    if (e->type() == QEvent::ShortcutOverride && IsControlLetter(static_cast<QKeyEvent *>(e))) {
        e->ignore();
        return true;
    }
    return QLineEdit::event(e);
}

void TDateEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    if (Button) {
        const int side = height();
        Button->setGeometry(width() - side, 0, side, side);
        // Keeps the caret and the text's end clear of the button.
        if (textMargins().right() != side)
            setTextMargins(0, 0, side, 0);
        Button->update();
    }
    if (Date == 0)
        RunGuarded(this, [this] { SetDate(Now()); });
}

void TDateEdit::keyPressEvent(QKeyEvent *e)
{
    switch (ClassifyKey(e, Separator)) {
    case KeyKind::Navigation:
    case KeyKind::Digit:
    case KeyKind::Separator:
    case KeyKind::Backspace:
        QLineEdit::keyPressEvent(e);
        return;
    case KeyKind::Enter: {
        QChar key(u'\r');
        if (OfferKey(this, OnKeyPress, e, key))
            return;
        // Unconsumed, Enter goes on to the edit and from there to the
        // window (a dialog's default button).
        QLineEdit::keyPressEvent(e);
        return;
    }
    case KeyKind::Dropped:
    case KeyKind::Foreign:
        e->ignore();
        return;
    }
}

void TDateEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // Qt's own release handling runs first: it ends what the press started
    // and would otherwise undo the part selection.
    QLineEdit::mouseReleaseEvent(e);
    PartFromCaret();
    SelectPart();
    if (OnMouseUp) {
        const QPoint at = e->position().toPoint();
        RunGuarded(this, [this, e, at] { OnMouseUp(this, e->button(), e->modifiers(), at.x(), at.y()); });
    }
}

void TDateEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (m_entered)
        return; // back from another window or a context menu
    m_entered = true;
    RunGuarded(this, [this] { DoEnter(); });
}

void TDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A Windows program keeps the focus in the field while another window,
    // a context menu or the menu bar (Alt) has the keys; Qt moves it away
    // for a moment and gives it back with the same reason.
    if (IsMomentaryFocusLoss(e->reason()))
        return;
    if (!m_entered)
        return;
    m_entered = false;
    RunGuarded(this, [this] { DoExit(); });
}

void TDateEdit::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
    CurrentPart = 1;
    FindSeparators();
    SelectPart();
}

namespace {

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString NoDateMessage(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiges Datum").arg(text);
}

} // namespace

bool TDateEdit::CheckText()
{
    TDateTime value = 0;
    if (IsBlank(text()) || TryParseDate(text(), value))
        return true;
    ShowErrorMessage(this, NoDateMessage(text()));
    selectAll();
    return false;
}

bool TDateEdit::CheckTextForCalendar()
{
    if (m_refused) {
        TDateTime value = 0;
        if (IsBlank(text()) || TryParseDate(text(), value))
            return true;
        setFocus(Qt::OtherFocusReason);
        selectAll();
        return false;
    }
    if (CheckText())
        return true;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void TDateEdit::RefuseOnExit()
{
    m_refused = true;
    const QString message = NoDateMessage(text());
    const int shownBefore = ShownErrorCount();
    // After the move that took the focus has finished, never inside it.
    QTimer::singleShot(0, this, [this, message, shownBefore] {
        // A field whose window closed meanwhile (its dialog was cancelled)
        // has nothing left to correct.
        if (!isVisible())
            return;
        if (isEnabled() && !hasFocus())
            setFocus(Qt::OtherFocusReason);
        if (ShownErrorCount() == shownBefore)
            ShowErrorMessage(this, message);
        selectAll();
    });
}

void TDateEdit::DoExit()
{
    if (OnExit)
        OnExit(this);
    TDateTime value = 0;
    if (TryParseDate(text(), value)) {
        SetDate(value);
        return;
    }
    // A typed text that is no date is never replaced: the user corrects it.
    if (!IsBlank(text())) {
        RefuseOnExit();
        return;
    }
    // When Date already is this very moment, SetDate changes nothing and
    // the text that is no date would stay; it is replaced all the same.
    const TDateTime now = Now();
    if (now == Date) {
        setText(FormatDate(DateFormat, Date));
        setModified(true);
    } else {
        SetDate(now);
    }
    // The focus comes back once the move that took it away has finished, so
    // the widget that received it sees a whole enter and exit.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isEnabled() && !hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
}
