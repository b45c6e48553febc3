// SPDX-License-Identifier: GPL-3.0-or-later
// The sums dialog: total, open and paid sums of all checks, each run afresh
// whenever the dialog is shown. Its queries belong to the checkbook.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TDBText;
struct TSummenData;

class TTSummen : public QDialog {
    Q_OBJECT

public:
    TTSummen(TSummenData &source, QWidget *parent = nullptr);

    TSummenData &Data() { return m_data; }

    // Runs the queries afresh (FormShow), then shows the dialog modally. A
    // query that cannot run raises the engine's error before the dialog
    // shows; the queries after it stay closed.
    int exec() override;

    // Closes SQL_Offen, SQL_Bezahlt, SQL_Gesamt and opens them again in
    // that order.
    void FormShow();
    // Closes the dialog; nothing is written.
    void BitBtn1Click();

    QLabel *Label4; // the title
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    TDBText *DBText1; // Summe3 of SQL_Gesamt
    TDBText *DBText2; // Summe1 of SQL_Offen
    TDBText *DBText3; // Summe2 of SQL_Bezahlt
    QPushButton *BitBtn1;

private:
    void FormCreate();

    TSummenData &m_data;
    int m_designWidth = 0; // the width the form scaling gave it
};
