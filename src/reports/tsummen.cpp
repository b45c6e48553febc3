// SPDX-License-Identifier: GPL-3.0-or-later
// The sums dialog's layout and its showing.
#include "reports/tsummen.h"

#include "boundwidgets/dbtext.h"
#include "store/checkbook.h"
#include "ui/fonts.h"
#include "ui/formscaling.h"
#include "ui/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Works on a copy of the widget's palette and hands it back whole, so the other roles stay as they
// were. Given no colour group, setColor changes the text for the active, inactive and disabled
// states alike.
void colour(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

// The callers choose x and width so that the right-aligned captions end on one edge: 40 + 146, 46
// + 140 and 26 + 160 all give 186.
QLabel *rowLabel(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setFont(ArialFont(19, true));
    colour(label, Qt::black);
    return label;
}

// Binds the text to a source by its address, so the source has to outlive the widget; here the
// sources belong to the data the dialog was given.
TDBText *rowSum(QWidget *parent, const char *name, TDataSource &source, const QString &field, const QRect &geometry)
{
    auto *text = new TDBText(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setGeometry(geometry);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setFont(ArialFont(19, true));
    colour(text, Qt::black);
    text->SetDataSource(&source);
    text->SetDataField(field);
    return text;
}

} // namespace

TTSummen::TTSummen(TSummenData &source, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_data(source)
{
    setObjectName(QStringLiteral("TSummen"));
    setWindowTitle(QStringLiteral("TSummen"));
    setModal(true);

    Label4 = new QLabel(QStringLiteral("Scheckauswertungen"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(85, 30, 219, 24);
    Label4->setFont(ArialFont(21, true, true));
    colour(Label4, QColor(0xFF, 0, 0));

    Label1 = rowLabel(this, "Label1", QStringLiteral("Gesamtsumme:"), QRect(40, 90, 146, 22));
    // The numbers do not follow the rows: the total reads source 3, the open sum source 1 and the
    // paid sum source 2, each with the field of the same number.
    DBText1 = rowSum(this, "DBText1", m_data.DataSource3, QStringLiteral("Summe3"), QRect(195, 90, 152, 21));
    Label2 = rowLabel(this, "Label2", QStringLiteral("offene Summe:"), QRect(46, 120, 140, 22));
    DBText2 = rowSum(this, "DBText2", m_data.DataSource1, QStringLiteral("Summe1"), QRect(195, 120, 152, 21));
    Label3 = rowLabel(this, "Label3", QStringLiteral("bezahlte Summe:"), QRect(26, 150, 160, 22));
    DBText3 = rowSum(this, "DBText3", m_data.DataSource2, QStringLiteral("Summe2"), QRect(195, 150, 152, 26));
    // A sum over no checks is 0,00 €, never an empty line; a sum of any
    // size is shown whole.
    for (TDBText *sum : {DBText1, DBText2, DBText3}) {
        sum->SetEmptyAsZero(true);
        sum->SetAutoSize(true);
    }

    BitBtn1 = new QPushButton(StandardIcon(this, QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(122, 194, 166, 33);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    FormCreate();
}

// Its place is fixed at 200, 99; only the size follows the screen.
void TTSummen::FormCreate()
{
    ScaleFormToScreen(*this, 399, 270);
    // Taken after the scaling and before a sum can widen the dialog; FormShow uses it as the least
    // width.
    m_designWidth = width();
    move(200, 99);
}

int TTSummen::exec()
{
    // Showing the dialog by show() or open() would bypass this call and leave the sums as they
    // last were.
    FormShow();
    return QDialog::exec();
}

void TTSummen::FormShow()
{
    // Has to come first, because the widths measured below depend on the texts the fresh sums
    // produce.
    m_data.Reopen();
    // The dialog grows to the right for a sum wider than its place, and
    // has its own width again when the sums fit.
    int right = 0;
    // QRect::right() is left + width - 1. In unscaled numbers a sum 152 wide at 195 ends at 346,
    // and 366 is below 399, so the width stays; one 250 wide ends at 444 and widens the dialog to
    // 464.
    for (const TDBText *sum : {DBText1, DBText2, DBText3})
        right = qMax(right, sum->geometry().right());
    resize(qMax(m_designWidth, right + 20), height());
}

void TTSummen::BitBtn1Click()
{
    accept();
}
