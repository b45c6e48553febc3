// SPDX-License-Identifier: GPL-3.0-or-later
// The overview by check type: the list of types, and for the selected one
// its checks and its total, paid and open sums, all run afresh whenever the
// window is shown. Its queries belong to the checkbook; the master link of
// the store keeps the details on the selected type at every move.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TDBGrid;
class TDBNavigator;
class TDBText;
struct ScheckListeData;

class TScheckListe : public QDialog {
    Q_OBJECT

public:
    TScheckListe(ScheckListeData &source, QWidget *parent = nullptr);

    ScheckListeData &Data() { return m_data; }

    // Runs the queries afresh (FormShow), then shows the window modally. A
    // query that cannot run raises the engine's error before the window
    // shows; the queries after it stay closed.
    int exec() override;

    // Closes Query1, Query2, SQL_Gesamt, SQL_Offen, SQL_Bezahlt and opens
    // them again in that order, the master first.
    void FormShow();
    // Closes the window; nothing is written.
    void BitBtn1Click();

    QFrame *Panel1;
    TDBNavigator *DBNavigator;
    QPushButton *BitBtn1;
    QFrame *Panel2;
    TDBGrid *DBGrid1; // the check types
    QFrame *Panel3;
    TDBGrid *DBGrid2; // the checks of the selected type
    QFrame *Panel4;
    QLabel *Label1;
    TDBText *DBText1; // total
    QLabel *Label2;
    TDBText *DBText2; // paid
    QLabel *Label3;
    TDBText *DBText3; // open

protected:
    void showEvent(QShowEvent *event) override;

private:
    ScheckListeData &m_data;
};
