// SPDX-License-Identifier: GPL-3.0-or-later
// The booking dialog: marks the current check of the register as debited on
// the date the user confirms. Created once, hidden between uses, so its date
// field keeps what was left in it.
#pragma once

#include <QDialog>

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

    QGroupBox *GroupBox1;
    QLabel *Label1;
    TDateEdit *DateEdit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    // Centred on the screen, the OK button first in the tab order.
    void showEvent(QShowEvent *event) override;

private:
    HauptfensterData &m_data;
};
