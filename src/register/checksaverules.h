// SPDX-License-Identifier: GPL-3.0-or-later
// The rules every check passes when it is saved, when a new one is started
// and when a stored one is opened for editing. The issue date is typed in a
// date edit bound to no field; these rules copy it between the field and
// the record, so that the field always shows the current check's date and a
// date the user typed is that check's change, saved like any other.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class Checkbook;
struct HauptfensterData;
class TDateEdit;

class CheckSaveRules {
public:
    // Hangs the rules on the check table's events and the date field's
    // changes; the destructor takes them off again, since the checkbook
    // outlives the window that owns the rules. The Art column's text is the
    // checkbook's own (Checkbook::ArtText).
    CheckSaveRules(Checkbook &book, TDateEdit &dateEdit);
    ~CheckSaveRules();
    CheckSaveRules(const CheckSaveRules &) = delete;
    CheckSaveRules &operator=(const CheckSaveRules &) = delete;

    // New record: the date field shows the record's (empty) issue date,
    // unless the user's typing in the date field started the record.
    void Tbl_ScheckNewRecord();
    // After insert: every new check starts as type 1, which marks it changed.
    void Tbl_ScheckAfterInsert();
    // Start of editing: the date field shows the stored issue date, unless
    // the user's typing in the date field started the editing.
    void Tbl_ScheckAfterEdit();
    // At every save: an empty date field becomes today; its text becomes the
    // issue date; "Ja" or "Nein" with today's booking date for a booked check
    // without one; a check without number is removed and the save abandoned.
    void Tbl_ScheckBeforePost();
    // The user changed the date field's text: a change of the current check,
    // which starts editing a stored one without copying its date back.
    void DateEdit1Change();
    // The date field shows the current record's issue date; what the user
    // typed there is forgotten.
    void CopyDateToField();

    // Whether the user typed into the date field since it last showed the
    // record's date.
    bool DateTyped() const { return m_dateTyped; }

    // Asked before a stored check whose number the user cleared is deleted
    // by the save rule: true deletes it, false puts the stored number back
    // and the save goes on. Without an answer the check is deleted.
    std::function<bool()> AskDeleteWithoutNumber;

    // A new check that holds values the user typed but no number is never
    // dropped without a word. When the leave rule saves it (the user moves
    // to another check), AskLeaveWithoutNumber decides: Drop removes it and
    // the move goes on, Stay keeps it and stops the move silently, Number
    // (and no answer) refuses as every other save does: NumberMissing runs
    // (the row puts the focus into the number field) and the save fails with
    // NumberMissingMessage(), the check kept as typed. Only the untouched
    // new check goes silently.
    enum class WithoutNumber { Drop, Stay, Number };
    std::function<WithoutNumber()> AskLeaveWithoutNumber;
    std::function<void()> NumberMissing;
    static QString NumberMissingMessage();

    // Whether the record being inserted holds anything but its preset type:
    // a written field or a date typed into the date field.
    bool NewCheckHoldsValues() const;

    // The booked flag as stored after a save: "Ja" for y, j, yes, ja in any
    // mix of case (only a to z change case), "Nein" for everything else.
    static QString BookedFlag(const QString &typed);

private:
    class DateLink;
    // While browsing, every other current record or change of the records
    // puts that record's date into the field; before a save or the leave
    // rule a typed date is written into the record, which marks it changed.
    void followCurrentCheck();
    void writeTypedDate();

    HauptfensterData &m_data;
    TDateEdit &m_dateEdit;
    std::unique_ptr<DateLink> m_link;
    bool m_dateTyped = false;
    bool m_startedByDate = false; // Edit or Insert runs for a typed date
};
