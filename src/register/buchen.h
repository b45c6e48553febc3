// SPDX-License-Identifier: GPL-3.0-or-later
// The booking dialog: marks the current check of the register as debited on
// the date the user confirms. Created once, hidden between uses, so its date
// field keeps what was left in it.
#pragma once

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class TDateEdit;
struct HauptfensterData;

class TBuchen : public QDialog {
    Q_OBJECT

public:
    TBuchen(HauptfensterData &book, QWidget *parent = nullptr);

    // Books the current check: start editing, "Ja", the dialog's date as
    // booking date, save through the check save rules, close. A failure
    // keeps the dialog open; a check that the save rules remove closes it.
    void BitBtn1Click();

    // Names the check that is booked, for the dialog's first line
    // ("Scheck 1002 vom 06.01.2026, Strom, 50,50 €"); read at every showing.
    std::function<QString()> CheckDescription;

    QGroupBox *GroupBox1;
    QLabel *Label2; // the check
    QLabel *Label1;
    TDateEdit *DateEdit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    // Centred on the screen, naming the check, with the focus in the date
    // field: digits typed go into the date, Enter books.
    void showEvent(QShowEvent *event) override;

private:
    HauptfensterData &m_data;
};
