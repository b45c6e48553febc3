// SPDX-License-Identifier: GPL-3.0-or-later
// A small checkbook for the bound widget tests: a check table and a check
// type table in a temporary directory, created through the engine with the
// checkbook's own layouts, opened in table cursors with their data sources
// as the register uses them.
#pragma once

#include "tables/datasource.h"
#include "tables/table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct FixtureCheck {
    int number; // 0: no number
    QString purpose;
    double amount;
    QString booked;
    int type;
};

class BoundFixture {
public:
    // Checks 10, 20, 30 and 40 (types 1, 2, 3 and 7, the last one unknown);
    // types 1 "Bar", 2 "Überweisung", 3 "Dauerauftrag".
    static QList<FixtureCheck> DefaultChecks();

    explicit BoundFixture(const QList<FixtureCheck> &rows = DefaultChecks());

    // The check table's fields as the register declares them, ordered by
    // Schecknummer; Art is calculated from the type table.
    TTable Checks{QStringLiteral("Tbl_Scheck")};
    TTable Types{QStringLiteral("Tbl_Scheck_Art")};
    TDataSource CheckSource{QStringLiteral("Scr_Schecks")};
    TDataSource TypeSource{QStringLiteral("Scr_Scheck_art")};
    TField *Art = nullptr;

    QString Directory() const { return m_dir.path(); }
    // The numbers of the stored checks, read from the file by a second cursor.
    QList<int> StoredNumbers() const;
    // The current record's number (0 for none or an empty number).
    int CurrentNumber() const;
    // Goes to the stored check with this number (by row, without events
    // other than the move itself).
    void GoToNumber(int number);

private:
    QTemporaryDir m_dir;
};

// The bound widgets' error box records each message into errors until
// RestoreBoxes; with questions, their confirmation question records itself
// there too and takes answer, read when it is asked. The lists are emptied
// first and must outlive the test.
void RecordBoxes(QStringList &errors);
void RecordBoxes(QStringList &errors, QStringList &questions, const bool &answer);
// The error box and the confirmation question back to their defaults.
void RestoreBoxes();
