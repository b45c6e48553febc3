// SPDX-License-Identifier: GPL-3.0-or-later
// The printing dialog: printing and previewing the check list, and setting
// up the printer for it, through the dialog's own report component.
#pragma once

#include "printing/checklistrun.h"

#include <QDialog>

#include <functional>
#include <memory>

class Checkbook;
class QFrame;
class QPushButton;
class TReportLib;

class TDruckerausgabe : public QDialog {
    Q_OBJECT

public:
    // book: the open checkbook, whose check table is printed in the
    // register's order. fieldLib: the main window's report component, through
    // which the check fields are defined. programDirectory: where the
    // project and the preview files lie, asked at each use.
    TDruckerausgabe(Checkbook &book, TReportLib &fieldLib, std::function<QString()> programDirectory,
                    QWidget *parent = nullptr);
    ~TDruckerausgabe() override;

    // Prints (256) or previews (512) every check in the register's order.
    void PrintCheckList(qint16 printMode);

    QPushButton *Button1 = nullptr;  // "&Drucken"
    QPushButton *Button2 = nullptr;  // "Druck&vorschau"
    QPushButton *BitBtn2 = nullptr;  // "Abbruch"
    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *Button3 = nullptr;  // "Druck&ereinrichten"
    std::unique_ptr<TReportLib> ReportLib1;

    // The counters of the last run: records sent and page breaks.
    qint64 RecordsSent() const { return m_records; }
    qint64 PageBreaks() const { return m_pageBreaks; }
    // Asked before a run, which reopens the check table: settles a check
    // typed in the entry row and not saved; false leaves the dialog open and
    // prints nothing.
    std::function<bool()> SettlePendingCheck;
    // Sees every progress text of a run as it is sent (for tests).
    std::function<void(const QString &text)> OnProgressText;
    // The search the register shows, as typed; empty when it shows every
    // check. A run prints what the register shows, with the search in the
    // list's title line.
    std::function<QString()> ShownSearch;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // A run unless the typed check's question stops it, then the dialog closes.
    void PrintAndClose(qint16 printMode);

    Checkbook &m_book;
    TReportLib &m_fieldLib;
    std::function<QString()> m_programDirectory;
    qint64 m_records = 0;
    qint64 m_pageBreaks = 0;
};

