// SPDX-License-Identifier: GPL-3.0-or-later
// The entry row under the register: the date field and the bound controls in
// which a check is typed with the Enter key alone, the open balance, and the
// keys that move through them and save a check.
#pragma once

#include "ui/keys.h"

#include <QWidget>

#include <functional>
#include <memory>

class Checkbook;
class CheckSaveRules;
class QLabel;
class TDateEdit;
class TDBEdit;
class TDBLookupCombo;
class TDBText;
class TPurposeOffer;

class TEntryRow : public QWidget {
    Q_OBJECT

public:
    // Builds the row over the main window's datasets of book and hangs the
    // check save rules on the check table.
    explicit TEntryRow(Checkbook &book, QWidget *parent = nullptr);
    ~TEntryRow() override;

    // Enter in the date field: on to the check number (leaving the field
    // commits its text as a date); a text that is no date is refused and
    // the focus stays.
    void DateEdit1KeyPress(QChar &key);
    // Enter in one of the four edits: the focus moves to the next control
    // after the key has been handled.
    void DBEdit1KeyPress(QWidget *sender, QChar &key);
    // Enter in the type list: save and continue.
    void DBLookupCombo1KeyPress(QChar &key);
    // Enter in the register grid: back to the date field.
    void DBGrid1KeyPress(QChar &key);
    // After any button of the moving navigator.
    void DBNavigator1Click();
    // Leaving the number field: a number another stored check has already
    // is named in the status bar (saving it stays allowed).
    void DBEdit1Exit();

    // Shows a text in the main window's status bar; empty clears it.
    std::function<void(const QString &text)> ShowStatus;

    // Save and continue: with number and purpose shown, edit, save and
    // append a new check, and the focus goes to the date field. A new check
    // with typed values but no number is kept: the message, and the focus
    // goes into the number field. Otherwise nothing is saved and the focus
    // goes to the date field.
    void SaveAndContinue();

    // Whether the row holds a check with values the user typed that is not
    // saved: a new check with anything but its preset type, or a stored
    // check being edited. The untouched new check holds none.
    bool HasUnsavedCheck() const;
    // Whether the current record is the untouched new check, or there is no
    // check at all: nothing the user could have chosen.
    bool NoChosenCheck() const;
    // The check the row is on, as the booking dialog names it: "Scheck 1002
    // vom 06.01.2026, Strom, 50,50 €" with what is typed or stored (parts
    // that are empty are left out).
    QString DescribeCurrentCheck() const;
    // Saves the row's check as Enter in the type list does, without
    // appending a new one. Raises with a message when it cannot be saved:
    // a text a field refuses, a check without number or purpose (which the
    // save rules would drop), a failure of the store.
    void SavePendingCheck();

    TDateEdit *DateEdit1;
    TDBEdit *DBEdit1; // Schecknummer
    TDBEdit *DBEdit2; // Verwendungszweck
    TDBEdit *DBEdit3; // Betrag
    TDBEdit *DBEdit4; // Gebucht
    TDBLookupCombo *DBLookupCombo1;
    TDBText *DBText1; // offener Bestand
    // Earlier purposes offered under DBEdit2 while the user types.
    TPurposeOffer *PurposeOffer;

    // The save rules the row hangs on the check table.
    CheckSaveRules &Rules() { return *m_rules; }

private:
    QLabel *addLabel(const QString &caption, int left);
    // The number was asked for: the focus goes into the number field.
    void numberMissing();

    Checkbook &m_book;
    std::unique_ptr<CheckSaveRules> m_rules;
    bool m_numberRefused = false; // the last save and continue asked for the number
    QString m_numberStatus;       // what DBEdit1Exit put into the status bar
};
