// SPDX-License-Identifier: GPL-3.0-or-later
// The navigator and its drawn button symbols.
#include "boundwidgets/dbnavigator.h"

#include "boundwidgets/boundhooks.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

// The enumerators of TNavigateBtn run from 0 to 9 and serve as indexes into m_buttons. A new
// button needs this count, the array size in the header and the enumeration changed together, and
// its own case in Hint, BtnClick and the free drawIcon as well as a line in updateButtons.
constexpr int kButtonCount = 10;

int indexOf(TNavigateBtn button)
{
    return static_cast<int>(button);
}

// The symbols, drawn on a 16 × 16 grid in the button text colour: arrows
// with a bar for first and last, a plus, a minus, a check mark, a cross and
// a circular arrow.
QIcon drawIcon(TNavigateBtn button, const QColor &color)
{
    const qreal scale = 2.0; // drawn at twice the size, shown sharp at 16 px
    QPixmap pixmap(QSize(16, 16) * scale);
    // Set before the painter starts, so that the painter maps the 16-unit grid onto all 32 device
    // pixels. Without it the symbols would fill only the upper left quarter of the pixmap.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The tip lies at half height and the upright base runs from y 3 to y 13, so the order of the
    // two x values gives the direction: (4.5, 11) points left, (11.5, 5) points right.
    auto triangle = [&](qreal tipX, qreal baseX) {
        QPainterPath path;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3);
        path.lineTo(baseX, 13);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (button) {
    case TNavigateBtn::nbFirst:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(5.5, 12);
        break;
    case TNavigateBtn::nbPrior:
        triangle(4.5, 11);
        break;
    case TNavigateBtn::nbNext:
        triangle(11.5, 5);
        break;
    case TNavigateBtn::nbLast:
        triangle(10.5, 4);
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TNavigateBtn::nbInsert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TNavigateBtn::nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TNavigateBtn::nbEdit: {
        // A pencil lying from the lower left to the upper right.
        QPainterPath pencil;
        pencil.moveTo(3, 13);
        pencil.lineTo(4, 10);
        pencil.lineTo(11, 3);
        pencil.lineTo(13, 5);
        pencil.lineTo(6, 12);
        pencil.closeSubpath();
        p.drawPath(pencil);
        break;
    }
    case TNavigateBtn::nbPost: {
        QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    }
    case TNavigateBtn::nbCancel: {
        QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    case TNavigateBtn::nbRefresh: {
        QPen pen(color, 1.8, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc runs from 60 to 340 degrees and leaves a gap of 80 degrees at the right; its start,
        // near (10.5, 3.7), lies under the arrow head drawn next.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath head;
        head.moveTo(9, 1.5);
        head.lineTo(13.5, 4.2);
        head.lineTo(9, 6.8);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    }
    // Ended by hand, because the pixmap is read and copied below while p is still in scope.
    p.end();
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    // The disabled picture, drawn pale as a disabled glyph was.
    QPixmap pale = pixmap;
    QPainter fade(&pale);
    // This mode keeps the colour of the symbol and multiplies its opacity by that of the fill,
    // here 80 of 255 or about 31 percent. The black of the fill never shows, and transparent
    // pixels stay transparent.
    fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    fade.fillRect(QRectF(0, 0, 16, 16), QColor(0, 0, 0, 80));
    fade.end();
    icon.addPixmap(pale, QIcon::Disabled);
    return icon;
}

} // namespace

// Turns each of these dataset notifications into a full recomputation of the button states, so the
// order in which they arrive does not matter. The navigator owns the link through m_link, which
// keeps the plain back pointer valid for the link's life.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator *navigator) : m_navigator(navigator) {}

protected:
    void ActiveChanged() override { m_navigator->updateButtons(); }
    void EditingChanged() override { m_navigator->updateButtons(); }
    void DataSetChanged() override { m_navigator->updateButtons(); }
    void DataSetScrolled() override { m_navigator->updateButtons(); }

private:
    TDBNavigator *m_navigator;
};

QString TDBNavigator::Hint(TNavigateBtn button)
{
    switch (button) {
    case TNavigateBtn::nbFirst:
        return QStringLiteral("Erster Datensatz");
    case TNavigateBtn::nbPrior:
        return QStringLiteral("Vorheriger Datensatz");
    case TNavigateBtn::nbNext:
        return QStringLiteral("Nächster Datensatz");
    case TNavigateBtn::nbLast:
        return QStringLiteral("Letzter Datensatz");
    case TNavigateBtn::nbInsert:
        return QStringLiteral("Datensatz einfügen");
    case TNavigateBtn::nbDelete:
        return QStringLiteral("Datensatz löschen");
    case TNavigateBtn::nbEdit:
        return QStringLiteral("Datensatz bearbeiten");
    case TNavigateBtn::nbPost:
        return QStringLiteral("Nachbearbeiten");
    case TNavigateBtn::nbCancel:
        return QStringLiteral("Bearbeiten abbrechen");
    case TNavigateBtn::nbRefresh:
        return QStringLiteral("Daten aktualisieren");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when an enumerator lacks a hint.
    return {};
}

TDBNavigator::TDBNavigator(QWidget *parent)
    : QWidget(parent), m_link(std::make_unique<Link>(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        const auto kind = static_cast<TNavigateBtn>(i);
        auto *button = new QToolButton(this);
        // The buttons never take the focus from the control being typed in.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setIconSize(QSize(16, 16));
        // Lets eventFilter see the button's Show event, which is where the symbol gets drawn; no
        // icon is set here.
        button->installEventFilter(this);
        button->setToolTip(Hint(kind));
        button->setStatusTip(Hint(kind));
        button->setObjectName(QStringLiteral("nav%1").arg(i));
        // BtnClick lets errors of the dataset and of OnClick propagate, and an exception must not
        // escape from a slot into Qt's event handling, so the click runs inside RunGuarded.
        connect(button, &QToolButton::clicked, this, [this, kind] {
            RunGuarded(this, [this, kind] { BtnClick(kind); });
        });
        layout->addWidget(button);
        m_buttons[static_cast<size_t>(i)] = button;
    }
    // Has to follow the loop, since it sets the state of all ten buttons through m_buttons.
    updateButtons();
}

// Defined here, where Link is a complete type, because the unique_ptr in the header only sees its
// forward declaration and could not delete it there.
TDBNavigator::~TDBNavigator() = default;

TDataSource *TDBNavigator::DataSource() const
{
    return m_link->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    updateButtons();
}

QList<TNavigateBtn> TDBNavigator::VisibleButtons() const
{
    QList<TNavigateBtn> shown;
    for (int i = 0; i < kButtonCount; ++i) {
        // Asks for the button's own hidden flag, not isVisible, which would be false for every
        // button while the navigator itself is not on screen.
        if (!m_buttons[static_cast<size_t>(i)]->isHidden())
            shown.append(static_cast<TNavigateBtn>(i));
    }
    return shown;
}

void TDBNavigator::SetVisibleButtons(const QList<TNavigateBtn> &buttons)
{
    // Only membership counts, not the order of the list or duplicates: after setting nbPost and
    // nbFirst, VisibleButtons returns nbFirst, then nbPost.
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[static_cast<size_t>(i)]->setHidden(!buttons.contains(static_cast<TNavigateBtn>(i)));
}

void TDBNavigator::drawIcon(int index)
{
    QToolButton *button = m_buttons[static_cast<size_t>(index)];
    const QColor color = palette().color(QPalette::ButtonText);
    // The colour of the last drawing is kept as a property of the button, so showing a button
    // again costs nothing until the palette's text colour differs.
    if (!button->icon().isNull() && button->property("iconColor").value<QColor>() == color)
        return;
    button->setIcon(::drawIcon(static_cast<TNavigateBtn>(index), color));
    button->setProperty("iconColor", color);
}

bool TDBNavigator::eventFilter(QObject *watched, QEvent *event)
{
    // A button gets its symbol when it is first shown, and again after a
    // change of colour: most navigators show half their buttons, and the
    // drawing is the dearest part of making one.
    if (event->type() == QEvent::Show) {
        for (int i = 0; i < kButtonCount; ++i) {
            if (m_buttons[static_cast<size_t>(i)] == watched)
                drawIcon(i);
        }
    }
    // The base class answers false, so the button still receives its Show event after the symbol
    // is set.
    return QWidget::eventFilter(watched, event);
}

bool TDBNavigator::Flat() const
{
    // The first button can speak for all, since SetFlat gives every button the same setting.
    return m_buttons.front()->autoRaise();
}

void TDBNavigator::SetFlat(bool flat)
{
    for (QToolButton *button : m_buttons)
        button->setAutoRaise(flat);
}

QToolButton *TDBNavigator::Button(TNavigateBtn button) const
{
    return m_buttons[static_cast<size_t>(indexOf(button))];
}

// A move button is enabled when it leads somewhere, delete when there is a
// row, edit when there is a row and nothing is being edited, insert and
// refresh on a dataset that can be changed, post and cancel while a record
// is being edited or inserted.
void TDBNavigator::updateButtons()
{
    const TDataSet *dataSet = m_link->DataSet();
    const bool active = m_link->Active() && dataSet;
    // Without an active dataset the values 0 and -1 make every move test fail. With 5 rows and
    // current row 4, first and prior are enabled, next and last are not; with a single row all
    // four are off.
    const int rows = active ? dataSet->RowCount() : 0;
    const int row = active ? dataSet->CurrentRow() : -1;
    const bool canModify = active && dataSet->CanModify();
    const bool editing = active && m_link->Editing();
    // Hidden buttons are set too, so a button shown later by SetVisibleButtons already has the
    // right state.
    auto set = [this](TNavigateBtn button, bool enabled) { Button(button)->setEnabled(enabled); };
    set(TNavigateBtn::nbFirst, active && row > 0);
    set(TNavigateBtn::nbPrior, active && row > 0);
    set(TNavigateBtn::nbNext, active && row >= 0 && row < rows - 1);
    set(TNavigateBtn::nbLast, active && row >= 0 && row < rows - 1);
    set(TNavigateBtn::nbInsert, canModify);
    set(TNavigateBtn::nbDelete, canModify && rows > 0);
    set(TNavigateBtn::nbEdit, canModify && rows > 0 && !editing);
    set(TNavigateBtn::nbPost, canModify && editing);
    set(TNavigateBtn::nbCancel, canModify && editing);
    set(TNavigateBtn::nbRefresh, canModify);
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSource *source = m_link->DataSource();
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    // The enabled state of the button is not consulted: a call from code reaches the dataset even
    // for a button that is greyed out, and the dataset's own method decides what then happens.
    if (dataSet && source->State() != TDataSetState::dsInactive) {
        switch (button) {
        case TNavigateBtn::nbFirst:
            dataSet->First();
            break;
        case TNavigateBtn::nbPrior:
            dataSet->Prior();
            break;
        case TNavigateBtn::nbNext:
            dataSet->Next();
            break;
        case TNavigateBtn::nbLast:
            dataSet->Last();
            break;
        case TNavigateBtn::nbInsert:
            dataSet->Insert();
            break;
        case TNavigateBtn::nbDelete:
            // With ConfirmDelete off the question is skipped altogether. A refusal merely leaves
            // the switch, which is why OnClick below still runs.
            if (!ConfirmDelete || ConfirmQuestion(this, DeleteRecordQuestion()))
                dataSet->Delete();
            break;
        case TNavigateBtn::nbEdit:
            dataSet->Edit();
            break;
        case TNavigateBtn::nbPost:
            dataSet->Post();
            break;
        case TNavigateBtn::nbCancel:
            dataSet->Cancel();
            break;
        case TNavigateBtn::nbRefresh:
            dataSet->Refresh();
            break;
        }
    }
    if (OnClick)
        OnClick(button);
}

void TDBNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        for (int i = 0; i < kButtonCount; ++i) {
            // Buttons not on screen are left out; eventFilter redraws them at their next Show,
            // when drawIcon finds that the stored colour no longer matches.
            if (m_buttons[static_cast<size_t>(i)]->isVisible())
                drawIcon(i);
        }
    }
}
