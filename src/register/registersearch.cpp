// SPDX-License-Identifier: GPL-3.0-or-later
// The search field of the register, the count of the checks it shows and
// their sum.
#include "register/registersearch.h"

#include "base/errors.h"
#include "dates/regional.h"
#include "store/checkbook.h"
#include "store/checksearch.h"
#include "ui/errorreport.h"
#include "ui/fonts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The top of the entry row's captions.
constexpr int CaptionTop = 5;

// Hears what the check table does: what changes the rows shown, and moves.
class TotalsLink : public TDataLink {
public:
    TotalsLink(std::function<void()> changed, std::function<void()> moved)
        : m_changed(std::move(changed)), m_moved(std::move(moved))
    {
    }

protected:
    void ActiveChanged() override { m_changed(); }
    void DataSetChanged() override
    {
        m_moved();
        m_changed();
    }
    void DataSetScrolled() override { m_moved(); }
    void EditingChanged() override { m_changed(); }

private:
    std::function<void()> m_changed;
    std::function<void()> m_moved;
};

// A count with the thousands grouped as the regional settings group them.
QString grouped(qint64 count)
{
    const QString digits = QString::number(count);
    const QChar separator = Regional().thousandSeparator;
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && !separator.isNull() && digits.at(i - 1) != u'-')
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// Places label at the right end of the status bar's row, before whatever
// the bar holds there already.
void placeInStatusBar(QLabel *statusBar, QLabel *label)
{
    auto *row = qobject_cast<QBoxLayout *>(statusBar->layout());
    if (!row) {
        row = new QHBoxLayout(statusBar);
        row->setContentsMargins(0, 0, 6, 0);
        row->addStretch(1);
    }
    int at = row->count();
    for (int i = 0; i < row->count(); ++i) {
        if (row->itemAt(i)->spacerItem()) {
            at = i + 1;
            break;
        }
    }
    row->insertWidget(at, label);
}

} // namespace

TRegisterSearch::TRegisterSearch(Checkbook &book, QWidget *sumPlace, QLabel *openBalance, QLabel *statusBar,
                                 QWidget *parent)
    : QLineEdit(parent), m_book(book), m_openBalance(openBalance)
{
    setObjectName(QStringLiteral("SearchEdit"));
    setPlaceholderText(QStringLiteral("Suchen (Strg+F)"));
    setToolTip(QStringLiteral("Schecks suchen: Nummer, Verwendungszweck, Betrag oder Datum"));
    setClearButtonEnabled(true);

    ShownSumCaption = new QLabel(QStringLiteral("Summe der gezeigten Schecks:"), sumPlace);
    ShownSumCaption->setObjectName(QStringLiteral("ShownSumCaption"));
    // A point smaller than the row's other captions: at the window's first
    // width there is little room beside the balance.
    ShownSumCaption->setFont(ArialFont(9));
    ShownSumCaption->adjustSize();
    ShownSumCaption->hide();
    ShownSum = new QLabel(sumPlace);
    ShownSum->setObjectName(QStringLiteral("ShownSum"));
    ShownSum->setFont(openBalance->font());
    ShownSum->hide();
    openBalance->installEventFilter(this);
    sumPlace->installEventFilter(this);
    for (QLabel *label : sumPlace->findChildren<QLabel *>()) {
        if (label->text() == u"offener Bestand")
            m_balanceCaption = label;
    }

    ShownCount = new QLabel(statusBar);
    ShownCount->setObjectName(QStringLiteral("ShownCount"));
    ShownCount->setFont(statusBar->font());
    ShownCount->hide();
    placeInStatusBar(statusBar, ShownCount);

    m_due.setSingleShot(true);
    m_due.setInterval(0);
    connect(&m_due, &QTimer::timeout, this, [this] { apply(); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Emptying the field shows every check at once.
        if (text.trimmed().isEmpty())
            apply();
        else
            m_due.start();
    });

    m_link = std::make_unique<TotalsLink>([this] { showTotals(); }, [this] { rememberCurrent(); });
    m_link->SetDataSource(&m_book.Hauptfenster.Scr_Schecks);
}

TRegisterSearch::~TRegisterSearch()
{
    m_link->SetDataSource(nullptr);
}

void TRegisterSearch::Focus()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
    // The date field takes the focus back once after it has turned an empty
    // or wrong date into today's; Strg+F means the search all the same. A
    // field that refuses its text keeps the focus: its refusal runs first.
    QTimer::singleShot(0, this, [this] {
        if (!hasFocus() && isVisible() && window()->isActiveWindow()) {
            setFocus(Qt::ShortcutFocusReason);
            selectAll();
        }
    });
}

void TRegisterSearch::Clear()
{
    m_due.stop();
    clear();
    apply();
}

void TRegisterSearch::Forget()
{
    m_due.stop();
    TTable &checks = m_book.Hauptfenster.Tbl_Scheck;
    if (checks.Active() && checks.State() != TDataSetState::dsBrowse)
        checks.Cancel();
    const QSignalBlocker quiet(this);
    clear();
    apply();
}

void TRegisterSearch::ApplyNow()
{
    if (m_due.isActive()) {
        m_due.stop();
        apply();
    }
}

void TRegisterSearch::apply()
{
    m_due.stop();
    TTable &checks = m_book.Hauptfenster.Tbl_Scheck;
    const QString typed = text();
    const TRowFilter filter = CheckSearchFilter(checks, typed);
    if (filter == checks.Filter()) {
        // The same words (a blank more): nothing to read again.
        m_applied = filter.words.isEmpty() ? QString() : typed.trimmed();
        showTotals();
        return;
    }
    const bool noneShown = checks.Active() && checks.RecordCount() == 0;
    const qint64 lastCurrent = m_lastCurrent;
    // A failing leave rule (a typed check that cannot be saved) shows its
    // message; the search stays what it was until the next change.
    RunGuarded(this, [&] {
        try {
            checks.SetFilter(filter);
        } catch (const EAbort &) {
            // The leave rule removed a check without number on the way, as
            // the save rules do without a word (leaving the empty date field
            // for this one gave the untouched new check today's date): the
            // search the user typed goes on.
            if (checks.State() != TDataSetState::dsBrowse)
                throw;
            checks.SetFilter(filter);
        }
        m_applied = filter.words.isEmpty() ? QString() : typed.trimmed();
        // Nothing was shown, so nothing was current: back to the check that
        // was, when it is shown again.
        if (noneShown && lastCurrent > 0) {
            for (int row = 0; row < checks.RowCount(); ++row) {
                if (checks.RowKey(row) == lastCurrent) {
                    checks.GotoRow(row);
                    break;
                }
            }
        }
    });
    showTotals();
}

void TRegisterSearch::rememberCurrent()
{
    const TTable &checks = m_book.Hauptfenster.Tbl_Scheck;
    const int row = checks.Active() ? checks.CurrentRow() : -1;
    if (row >= 0 && checks.RowKey(row) > 0)
        m_lastCurrent = checks.RowKey(row);
}

void TRegisterSearch::showTotals()
{
    const TTable &checks = m_book.Hauptfenster.Tbl_Scheck;
    const bool searching = checks.Active() && !checks.Filter().words.isEmpty();
    ShownCount->setVisible(searching);
    ShownSumCaption->setVisible(searching);
    ShownSum->setVisible(searching);
    if (!searching)
        return;
    const TFilterTotals &totals = checks.FilterTotals();
    ShownCount->setText(
        QStringLiteral("%1 von %2 Schecks").arg(grouped(checks.RecordCount()), grouped(totals.rows)));
    ShownSum->setText(FormatCurrency(totals.sum));
    placeSum();
}

void TRegisterSearch::placeSum()
{
    ShownSum->adjustSize();
    // Right of the balance's text, not of its label's whole design width:
    // the entry row has little room to spare.
    const QRect balance = m_openBalance->geometry();
    const int textWidth = m_openBalance->fontMetrics().horizontalAdvance(m_openBalance->text());
    const int left = balance.left() + std::min(balance.width(), textWidth) + 14;
    ShownSum->move(left, balance.top() + (balance.height() - ShownSum->height()) / 2);
    // The caption keeps inside the row where it can, moving left over the
    // space above the balance but never onto the balance's own caption.
    const int room = ShownSumCaption->parentWidget()->width() - ShownSumCaption->width() - 2;
    const int leftmost = m_balanceCaption ? m_balanceCaption->geometry().right() + 8 : left;
    ShownSumCaption->move(std::max(std::min(left, room), std::min(leftmost, left)), CaptionTop);
}

bool TRegisterSearch::eventFilter(QObject *watched, QEvent *event)
{
    // The open balance grows with its text, the row with the window; the
    // sum keeps beside the balance.
    if ((watched == m_openBalance || watched == ShownSum->parentWidget())
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeSum();
    return QLineEdit::eventFilter(watched, event);
}

void TRegisterSearch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Clear();
        if (Register)
            Register->setFocus(Qt::OtherFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ApplyNow();
        if (Register)
            Register->setFocus(Qt::OtherFocusReason);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
