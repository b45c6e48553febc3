// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's layout and its showing.
#include "reports/scheckliste.h"

#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "store/checkbook.h"
#include "ui/fonts.h"
#include "ui/formscaling.h"
#include "ui/icons.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A panel of the platform: raised by default, sunken with a border of four
// pixels inside the bevel where its contents fill it.
QFrame *panel(QWidget *parent, const char *name, bool sunken)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(QFrame::Panel | (sunken ? QFrame::Sunken : QFrame::Raised));
    frame->setLineWidth(1);
    return frame;
}

TDBGrid *fillingGrid(QFrame *panel, const char *name, TDataSource &source, const QStringList &columns)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(5, 5, 5, 5); // bevel and border
    auto *grid = new TDBGrid(panel);
    grid->setObjectName(QString::fromLatin1(name));
    // The window's font, in the cells and the titles alike.
    grid->setFont(panel->font());
    grid->horizontalHeader()->setFont(panel->font());
    grid->SetColumns(columns);
    grid->SetDataSource(&source);
    layout->addWidget(grid);
    return grid;
}

QLabel *stripLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A sum in the strip, at least as wide as its designed place and as wide as
// its text: a sum of any size is shown whole, and those after it move on.
TDBText *stripSum(QWidget *parent, const char *name, TDataSource &source, int designedWidth)
{
    auto *text = new TDBText(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setMinimumWidth(designedWidth);
    text->SetDataSource(&source);
    text->SetDataField(QStringLiteral("Summe"));
    return text;
}

} // namespace

TScheckListe::TScheckListe(ScheckListeData &source, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_data(source)
{
    setObjectName(QStringLiteral("ScheckListe"));
    setWindowTitle(QStringLiteral("Scheckübersicht nach Scheckart"));
    setModal(true);
    setFont(MsSansSerifFont(11));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = panel(this, "Panel1", false);
    Panel1->setFixedHeight(41);
    DBNavigator = new TDBNavigator(Panel1);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    DBNavigator->SetVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                    TNavigateBtn::nbLast});
    DBNavigator->SetFlat(true);
    DBNavigator->setGeometry(8, 8, 100, 25);
    DBNavigator->SetDataSource(&m_data.DataSource1);
    BitBtn1 = new QPushButton(StandardIcon(this, QStyle::SP_DialogOkButton), QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(345, 5, 124, 26);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    Panel2 = panel(this, "Panel2", true);
    Panel2->setFixedHeight(137);
    DBGrid1 = fillingGrid(Panel2, "DBGrid1", m_data.DataSource1,
                          {QStringLiteral("Scheck_art"), QStringLiteral("Scheckart")});

    Panel3 = panel(this, "Panel3", true);
    DBGrid2 = fillingGrid(Panel3, "DBGrid2", m_data.DataSource2,
                          {QStringLiteral("Schecknummer"), QStringLiteral("Ausstelldatum"),
                           QStringLiteral("Verwendungszweck"), QStringLiteral("Gebucht"), QStringLiteral("Betrag")});

    Panel4 = panel(this, "Panel4", false);
    Panel4->setFixedHeight(28);
    // Label and sum side by side, at the designed places (10, 85; 195, 235;
    // 325, 365) while the sums are of the usual size.
    auto *strip = new QHBoxLayout(Panel4);
    strip->setContentsMargins(10, 0, 5, 0);
    strip->setSpacing(4);
    Label1 = stripLabel(Panel4, "Label1", QStringLiteral("Gesamtsumme:"));
    DBText1 = stripSum(Panel4, "DBText1", m_data.DataSource3, 105);
    Label2 = stripLabel(Panel4, "Label2", QStringLiteral("bezahlt:"));
    DBText2 = stripSum(Panel4, "DBText2", m_data.DataSource5, 85);
    Label3 = stripLabel(Panel4, "Label3", QStringLiteral("offen:"));
    DBText3 = stripSum(Panel4, "DBText3", m_data.DataSource4, 110);
    for (QWidget *part : std::initializer_list<QWidget *>{Label1, DBText1, Label2, DBText2, Label3, DBText3})
        strip->addWidget(part);
    strip->addStretch(1);
    // A sum over no checks is 0,00 €, never an empty place.
    for (TDBText *sum : {DBText1, DBText2, DBText3})
        sum->SetEmptyAsZero(true);

    column->addWidget(Panel1);
    column->addWidget(Panel2);
    column->addWidget(Panel3, 1);
    column->addWidget(Panel4);

    // FormCreate: the outer size follows the screen, once.
    ScaleFormToScreen(*this, 485, 418);
}

int TScheckListe::exec()
{
    FormShow();
    return QDialog::exec();
}

void TScheckListe::FormShow()
{
    m_data.Reopen();
}

void TScheckListe::BitBtn1Click()
{
    accept();
}

// Centred on the screen at every showing, with the type list to move in.
void TScheckListe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    DBGrid1->setFocus(Qt::ActiveWindowFocusReason);
}
