// SPDX-License-Identifier: GPL-3.0-or-later
// The offer list of earlier purposes.
#include "register/purposeoffer.h"

#include "ui/errorreport.h"
#include "ui/keys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

TPurposeOffer::TPurposeOffer(QLineEdit *edit, std::function<QStringList(const QString &, int)> lookup)
    // A tool tip's kind of window: on top, without a frame of the window
    // manager, and never activated, so that the keys stay with the field.
    : QFrame(edit, Qt::ToolTip | Qt::FramelessWindowHint), m_edit(edit), m_lookup(std::move(lookup))
{
    setObjectName(QStringLiteral("PurposeOffer"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("PurposeOfferList"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFont(edit->font());
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { take(item); });

    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, [this] { lookUp(); });
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { typed(text); });
    // A text put there by anything but the user's typing (another check
    // became current, the offer was taken) ends the offer.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_typed)
            Withdraw();
    });
    edit->installEventFilter(this);
}

TPurposeOffer::~TPurposeOffer() = default;

QStringList TPurposeOffer::Offers() const
{
    QStringList offers;
    if (!isVisible())
        return offers;
    for (int row = 0; row < m_list->count(); ++row)
        offers << m_list->item(row)->text();
    return offers;
}

int TPurposeOffer::ChosenRow() const
{
    return isVisible() ? m_list->currentRow() : -1;
}

void TPurposeOffer::Withdraw()
{
    m_pause.stop();
    hide();
}

void TPurposeOffer::typed(const QString &text)
{
    m_typed = text;
    if (text.trimmed().isEmpty()) {
        Withdraw();
        return;
    }
    m_pause.start();
}

void TPurposeOffer::lookUp()
{
    if (!m_edit || !m_edit->hasFocus() || m_edit->text() != m_typed) {
        hide();
        return;
    }
    QStringList offers;
    // A lookup that fails offers nothing; its message would only stop the
    // typing of what is not looked up for.
    RunGuarded(nullptr, [&] { offers = m_lookup(m_typed, MaxOffers + 1); });
    offers.removeAll(m_typed); // what is typed already is no offer
    while (offers.size() > MaxOffers)
        offers.removeLast();
    if (offers.isEmpty()) {
        hide();
        return;
    }
    m_list->clear();
    m_list->addItems(offers);
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    // The field's window as it is now: the row is placed into it after
    // the offer was made.
    if (m_window != m_edit->window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = m_edit->window();
        m_window->installEventFilter(this);
    }
    place();
    show();
    raise();
}

// Under the field and at least as wide, as tall as its rows; above the
// field where the screen ends below it.
void TPurposeOffer::place()
{
    const int rows = m_list->count();
    const int rowHeight = m_list->sizeHintForRow(0);
    int width = qMax(m_edit->width(), m_list->sizeHintForColumn(0) + 12);
    // A scroll area asks for more room than a few rows need.
    m_list->setFixedHeight(rows * rowHeight + 2 * m_list->frameWidth());
    const int height = m_list->height() + 2;
    QPoint at = m_edit->mapToGlobal(QPoint(0, m_edit->height()));
    if (const QScreen *screen = m_edit->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + height > room.bottom())
            at.setY(m_edit->mapToGlobal(QPoint(0, 0)).y() - height);
        width = qMin(width, room.width());
        at.setX(qBound(room.left(), at.x(), room.right() - width));
    }
    setGeometry(QRect(at, QSize(width, height)));
}

void TPurposeOffer::take(const QListWidgetItem *item)
{
    if (!item || !m_edit)
        return;
    const QString offer = item->text();
    Withdraw();
    m_typed = offer;
    // As the user's own edit: the bound field starts editing and counts the
    // text as changed.
    m_edit->selectAll();
    m_edit->insert(offer);
}

void TPurposeOffer::choose(int step)
{
    const int rows = m_list->count();
    int row = m_list->currentRow() + step;
    if (row < -1)
        row = rows - 1;
    if (row >= rows)
        row = -1;
    m_list->setCurrentRow(row);
    if (row < 0)
        m_list->clearSelection();
}

bool TPurposeOffer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit) {
        // The window moves, changes its size or goes: the list would stand
        // beside the field.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            Withdraw();
            break;
        default:
            break;
        }
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusOut:
        if (!IsMomentaryFocusLoss(static_cast<QFocusEvent *>(event)->reason()))
            Withdraw();
        break;
    case QEvent::Hide:
        Withdraw();
        break;
    case QEvent::KeyPress: {
        if (!isVisible())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        switch (key->key()) {
        case Qt::Key_Down:
            choose(1);
            return true;
        case Qt::Key_Up:
            choose(-1);
            return true;
        case Qt::Key_Escape:
            Withdraw();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An offer chosen with the arrows is taken; otherwise Enter is
            // the field's as ever, and the offer ends.
            if (m_list->currentRow() >= 0) {
                take(m_list->currentItem());
                return true;
            }
            Withdraw();
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
