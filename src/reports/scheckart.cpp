// SPDX-License-Identifier: GPL-3.0-or-later
// The check type dialog's layout and its refusal to delete a type in use.
#include "reports/scheckart.h"

#include "base/errors.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbnavigator.h"
#include "store/checkbook.h"
#include "ui/errorreport.h"
#include "ui/fonts.h"
#include "ui/formscaling.h"
#include "ui/icons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TScheckArt::TScheckArt(ScheckArtData &source, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_data(source)
{
    setObjectName(QStringLiteral("ScheckArt"));
    setWindowTitle(QStringLiteral("Scheckarten"));
    setModal(true);
    setFont(MsSansSerifFont(11));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DBNavigator = new TDBNavigator(Panel1);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    DBNavigator->SetFlat(true);
    DBNavigator->setGeometry(8, 8, 191, 25);
    DBNavigator->SetDataSource(&m_data.Src_ScheckArt);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *fill = new QVBoxLayout(Panel2);
    fill->setContentsMargins(5, 5, 5, 5); // bevel and border
    DBGrid1 = new TDBGrid(Panel2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFrameShape(QFrame::NoFrame);
    DBGrid1->setFont(font());
    DBGrid1->horizontalHeader()->setFont(font());
    DBGrid1->setToolTip(QStringLiteral("mögliche Scheckarten"));
    DBGrid1->SetColumns({QStringLiteral("Scheckart")});
    DBGrid1->SetEditing(true);
    DBGrid1->SetDataSource(&m_data.Src_ScheckArt);
    fill->addWidget(DBGrid1);

    BitBtn1 = new QPushButton(StandardIcon(this, QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("zurück zur Scheckeingabe"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    m_data.TBL_ScheckArt.BeforeDelete = [this](TDataSet &dataSet) { TBL_ScheckArtBeforeDelete(dataSet); };

    FormCreate();
}

TScheckArt::~TScheckArt()
{
    // The table outlives the dialog; its event must not reach it.
    m_data.TBL_ScheckArt.BeforeDelete = nullptr;
}

// The size follows the screen, once; the controls stand where they were
// designed, the panels as wide as the window.
void TScheckArt::FormCreate()
{
    ScaleFormToScreen(*this, 220, 312);
    Panel1->setGeometry(0, 0, width(), 41);
    Panel2->setGeometry(0, 41, width(), 190);
    BitBtn1->setGeometry(40, 235, 146, 33);
}

void TScheckArt::TBL_ScheckArtBeforeDelete(TDataSet &)
{
    TQuery &query = m_data.TSQL;
    SetInUseQuery(query, *m_data.TBL_ScheckArtScheck_art);
    query.Open();
    const int uses = query.RecordCount();
    query.Close();
    if (uses > 0) {
        const QString text = QStringLiteral("Datensatz ist in gebrauch und kann desshalb nicht gelöscht werden!!");
        if (ShowMessage) {
            ShowMessage(text);
        } else {
            QMessageBox box(QMessageBox::NoIcon, QFileInfo(QCoreApplication::applicationFilePath()).fileName(), text,
                            QMessageBox::Ok, this);
            box.exec();
        }
        throw EAbort();
    }
}

void TScheckArt::BitBtn1Click()
{
    // A name still being typed is saved as a move to another row saves it;
    // a refused save is shown and the dialog stays, the row still editing.
    if (!RunGuarded(this, [this] { m_data.TBL_ScheckArt.CheckBrowseMode(); }))
        return;
    accept();
}

void TScheckArt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    DBGrid1->setFocus(Qt::ActiveWindowFocusReason);
}
