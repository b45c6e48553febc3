// SPDX-License-Identifier: GPL-3.0-or-later
// The booking dialog's layout and the booking itself.
#include "register/buchen.h"

#include "ui/errorreport.h"
#include "ui/formscaling.h"
#include "ui/icons.h"
#include "dateedit/dateedit.h"
#include "store/checkbook.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TBuchen::TBuchen(HauptfensterData &book, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_data(book)
{
    setObjectName(QStringLiteral("Buchen"));
    setWindowTitle(QStringLiteral("Scheck buchen"));
    setModal(true);
    ScaleFormToScreen(*this, 318, 204);

    GroupBox1 = new QGroupBox(QStringLiteral("Buchungsdaten"), this);
    GroupBox1->setGeometry(11, 4, 281, 121);
    // Which check is booked: two lines at most above the date.
    Label2 = new QLabel(GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(20, 20, 245, 34);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1 = new QLabel(QStringLiteral("Buchungsdatum"), GroupBox1);
    Label1->move(20, 74);
    DateEdit1 = new TDateEdit(GroupBox1);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setGeometry(140, 70, 97, 23);

    BitBtn1 = new QPushButton(StandardIcon(this, QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(16, 136, 81, 26);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(StandardIcon(this, QStyle::SP_DialogCancelButton), QStringLiteral("Abbruch"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(208, 136, 89, 26);
    // A click on "Abbruch" leaves the date field where it is: a booking date
    // that is no date needs no correcting to be given up.
    BitBtn2->setFocusPolicy(Qt::TabFocus);

    setTabOrder(DateEdit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TBuchen::BitBtn1Click()
{
    // A failure keeps the dialog open with the record in editing. A check
    // without number is refused or removed by the save rules; the dialog
    // then closes, since a further OK would book whichever check became
    // current, one the user never chose.
    bool removed = false;
    bool unnumbered = false;
    RunGuarded(this, [this, &removed, &unnumbered] {
        TTable &table = m_data.Tbl_Scheck;
        // A new check gets its number before it is booked: the save rules
        // ask for it while the check is still as the user typed it, and the
        // dialog closes so that the number can be typed.
        if (table.State() == TDataSetState::dsInsert) {
            table.UpdateRecord();
            if (m_data.Tbl_ScheckSchecknummer->AsInteger() == 0) {
                unnumbered = true;
                table.Post();
            }
        }
        table.Edit();
        m_data.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Ja"));
        m_data.Tbl_ScheckBuchdatum->SetAsString(DateEdit1->text());
        try {
            table.Post();
        } catch (const EAbort &) {
            removed = table.State() == TDataSetState::dsBrowse;
            throw;
        }
        accept();
    });
    if (removed || unnumbered) {
        reject();
        return;
    }
    // A booking date that is no date: corrected where it was typed.
    if (isVisible() && DateEdit1->hasFocus())
        DateEdit1->selectAll();
}

void TBuchen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    const QString check = CheckDescription ? CheckDescription() : QString();
    Label2->setText(check);
    Label2->setToolTip(check);
    DateEdit1->setFocus(Qt::ActiveWindowFocusReason);
}
