// SPDX-License-Identifier: GPL-3.0-or-later
// The rules every check passes when it is saved, when a new one is started
// and when a stored one is opened for editing. The issue date is typed in a
// date edit bound to no field; these rules copy it between the field and
// the record at the moments the register relies on.
#pragma once

#include <QString>

class Checkbook;
struct HauptfensterData;
class TDateEdit;

class CheckSaveRules {
public:
    // Hangs the rules on the check table's events; the destructor takes them
    // off again, since the checkbook outlives the window that owns the rules.
    // The Art column's text is the checkbook's own (Checkbook::ArtText).
    CheckSaveRules(Checkbook &book, TDateEdit &dateEdit);
    ~CheckSaveRules();
    CheckSaveRules(const CheckSaveRules &) = delete;
    CheckSaveRules &operator=(const CheckSaveRules &) = delete;

    // New record: the date field shows the record's (empty) issue date.
    void Tbl_ScheckNewRecord();
    // After insert: every new check starts as type 1, which marks it changed.
    void Tbl_ScheckAfterInsert();
    // Start of editing: the date field shows the stored issue date.
    void Tbl_ScheckAfterEdit();
    // At every save: an empty date field becomes today; its text becomes the
    // issue date; "Ja" or "Nein" with today's booking date for a booked check
    // without one; a check without number is removed and the save abandoned.
    void Tbl_ScheckBeforePost();
    // After any button of the moving navigator: the date field shows the
    // issue date of the record that is then current.
    void CopyDateToField();

    // The booked flag as stored after a save: "Ja" for y, j, yes, ja in any
    // mix of case (only a to z change case), "Nein" for everything else.
    static QString BookedFlag(const QString &typed);

private:
    HauptfensterData &m_data;
    TDateEdit &m_dateEdit;
};
