// SPDX-License-Identifier: GPL-3.0-or-later
// The check type dialog: the list of check types of the open checkbook,
// edited in place; a type that saved checks still use is not deleted. Its
// table and query belong to the checkbook.
#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QPushButton;
class TDataSet;
class TDBGrid;
class TDBNavigator;
struct ScheckArtData;

class TScheckArt : public QDialog {
    Q_OBJECT

public:
    TScheckArt(ScheckArtData &source, QWidget *parent = nullptr);
    ~TScheckArt() override;

    ScheckArtData &Data() { return m_data; }

    // Before a type is deleted: counts the saved checks of its number
    // through TSQL; when there are any, shows "Datensatz ist in gebrauch und
    // kann desshalb nicht gelöscht werden!!" and abandons the deletion with
    // the silent abort. A type without a number fails with the engine's
    // message.
    void TBL_ScheckArtBeforeDelete(TDataSet &dataSet);
    // "OK": saves a change being typed by the leave rule, as moving to
    // another row does, then closes the dialog; when the save is refused
    // its message is shown and the dialog stays open with the row editing.
    void BitBtn1Click();

    // The plain notice (one OK button) of the program; the composition sets
    // it, a plain message box stands in until then.
    std::function<void(const QString &text)> ShowMessage;

    QFrame *Panel1;
    TDBNavigator *DBNavigator;
    QFrame *Panel2;
    TDBGrid *DBGrid1;
    QPushButton *BitBtn1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();

    ScheckArtData &m_data;
};
