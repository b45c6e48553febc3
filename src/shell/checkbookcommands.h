// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and creating checkbooks: the commands "&Öffnen..." and "&Neues
// Scheckbuch anlegen...", from the chooser's text to the program working on
// the chosen checkbook, and opening one of the last checkbooks of "&Datei".
#pragma once

#include <QString>

#include <functional>

class Checkbook;
class TBuchauswahl;
class THauptfenster;

class CheckbookCommands {
public:
    // chooser gives the chooser window, made when first wanted.
    CheckbookCommands(Checkbook &book, THauptfenster &main, std::function<TBuchauswahl &()> chooser);

    // "&Öffnen...": a directory holding SCHECK.DB becomes the checkbook;
    // another is refused with a message and the open checkbook stays.
    void OpenItemClick();
    // The open step of "&Öffnen..." once a directory is chosen: a directory
    // without SCHECK.DB is refused with a message; otherwise the typed check
    // is settled (LeaveCheckbook), an old checkbook is offered for
    // conversion, and directory becomes the checkbook.
    void OpenDirectory(const QString &directory);
    // An entry of the last checkbooks: a directory that is there but cannot
    // be read says why and stays listed; a checkbook that is gone (no
    // SCHECK.DB there any more) is reported and CheckbookGone runs; any
    // other runs the open step.
    void OpenRecent(const QString &directory);
    // "&Neues Scheckbuch anlegen...": the chosen directory (made if need be,
    // an existing checkbook there only after "&Ja" to the question) receives the
    // tables of the open checkbook, its check types and no checks, and
    // becomes the checkbook. Until both tables exist the open checkbook
    // stays bound.
    void Neu1Click();

    // The one step before the open checkbook is given up for another, run
    // before anything of the change happens (no directory made, no table
    // created or closed); true when the change may go on. Without
    // SettlePendingCheck the check being typed in the entry row is dropped
    // with the datasets closed next.
    bool LeaveCheckbook();

    // What becomes of a check typed in the entry row and not saved, asked by
    // LeaveCheckbook; false keeps the open checkbook.
    std::function<bool()> SettlePendingCheck;
    // After a checkbook was opened or created and bound.
    std::function<void(const QString &directory)> CheckbookChanged;
    // An entry of the last checkbooks whose checkbook no longer exists.
    std::function<void(const QString &directory)> CheckbookGone;

private:
    // The chooser's text as an absolute, cleaned directory; empty when the
    // user chose nothing or the directory cannot be one (after its message).
    QString chooseDirectory();
    // Closes the datasets, makes directory the checkbook directory, binds it
    // and starts a new check in the entry row.
    void changeTo(const QString &directory);

    Checkbook &m_book;
    THauptfenster &m_main;
    std::function<TBuchauswahl &()> m_chooser;
};
