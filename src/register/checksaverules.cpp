// SPDX-License-Identifier: GPL-3.0-or-later
// The check save rules and the date field's copies to and from the record.
#include "register/checksaverules.h"

#include "base/errors.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"
#include "store/checkbook.h"
#include "tables/datasource.h"

class CheckSaveRules::DateLink : public TDataLink {
public:
    explicit DateLink(CheckSaveRules &rules) : m_rules(rules) {}

protected:
    void ActiveChanged() override { m_rules.followCurrentCheck(); }
    void DataSetChanged() override { m_rules.followCurrentCheck(); }
    void DataSetScrolled() override { m_rules.followCurrentCheck(); }
    void UpdateData() override { m_rules.writeTypedDate(); }

private:
    CheckSaveRules &m_rules;
};

CheckSaveRules::CheckSaveRules(Checkbook &book, TDateEdit &dateEdit)
    : m_data(book.Hauptfenster), m_dateEdit(dateEdit), m_link(std::make_unique<DateLink>(*this))
{
    TTable &table = m_data.Tbl_Scheck;
    table.OnNewRecord = [this](TDataSet &) { Tbl_ScheckNewRecord(); };
    table.AfterInsert = [this](TDataSet &) { Tbl_ScheckAfterInsert(); };
    table.AfterEdit = [this](TDataSet &) { Tbl_ScheckAfterEdit(); };
    table.BeforePost = [this](TDataSet &) { Tbl_ScheckBeforePost(); };
    m_dateEdit.OnChange = [this](QObject *) { DateEdit1Change(); };
    m_link->SetDataSource(&m_data.Scr_Schecks);
}

CheckSaveRules::~CheckSaveRules()
{
    TTable &table = m_data.Tbl_Scheck;
    table.OnNewRecord = nullptr;
    table.AfterInsert = nullptr;
    table.AfterEdit = nullptr;
    table.BeforePost = nullptr;
    m_dateEdit.OnChange = nullptr;
    m_link->SetDataSource(nullptr);
}

void CheckSaveRules::Tbl_ScheckNewRecord()
{
    if (!m_startedByDate)
        CopyDateToField();
}

void CheckSaveRules::Tbl_ScheckAfterInsert()
{
    m_data.Tbl_ScheckScheck_art->SetAsInteger(1);
}

void CheckSaveRules::Tbl_ScheckAfterEdit()
{
    if (!m_startedByDate)
        CopyDateToField();
}

void CheckSaveRules::DateEdit1Change()
{
    TTable &table = m_data.Tbl_Scheck;
    if (!table.Active())
        return;
    m_dateTyped = true;
    if (table.State() != TDataSetState::dsBrowse)
        return;
    // Like the first change in a bound control, the typed date starts
    // editing; the stored date must not come back over it.
    m_startedByDate = true;
    try {
        table.Edit();
    } catch (...) {
        m_startedByDate = false;
        CopyDateToField();
        throw;
    }
    m_startedByDate = false;
}

void CheckSaveRules::CopyDateToField()
{
    const TTable &table = m_data.Tbl_Scheck;
    m_dateEdit.setText(table.Active() ? m_data.Tbl_ScheckAusstelldatum->AsString() : QString());
    m_dateTyped = false;
}

void CheckSaveRules::followCurrentCheck()
{
    // A record being edited or inserted keeps what its field shows: the
    // stored date, or the one the user typed for it.
    const TTable &table = m_data.Tbl_Scheck;
    if (!table.Active() || table.State() == TDataSetState::dsBrowse)
        CopyDateToField();
}

void CheckSaveRules::writeTypedDate()
{
    // Written as a bound control writes its text: the record counts as
    // changed, so the leave rule saves it, and a text that is no date is
    // refused with the field's message before anything is stored.
    if (m_dateTyped && m_data.Tbl_Scheck.State() != TDataSetState::dsBrowse)
        m_data.Tbl_ScheckAusstelldatum->SetAsString(m_dateEdit.text());
}

QString CheckSaveRules::BookedFlag(const QString &typed)
{
    QString upper = typed;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    const bool booked = upper == QStringLiteral("Y") || upper == QStringLiteral("J") || upper == QStringLiteral("YES")
        || upper == QStringLiteral("JA");
    return booked ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

QString CheckSaveRules::NumberMissingMessage()
{
    return QStringLiteral("Bitte geben Sie eine Schecknummer ein.");
}

bool CheckSaveRules::NewCheckHoldsValues() const
{
    const TTable &table = m_data.Tbl_Scheck;
    if (!table.Active() || table.State() != TDataSetState::dsInsert)
        return false;
    if (m_dateTyped && !m_dateEdit.text().isEmpty())
        return true;
    for (const TField *field : table.Fields()) {
        if (field->Calculated())
            continue;
        if (field == m_data.Tbl_ScheckScheck_art ? field->AsInteger() != 1 : !field->IsNull())
            return true;
    }
    return false;
}

void CheckSaveRules::Tbl_ScheckBeforePost()
{
    TTable &table = m_data.Tbl_Scheck;
    // A new check the user typed but did not number is refused before any
    // of its values change: what was typed stays as it was typed.
    if (m_data.Tbl_ScheckSchecknummer->AsInteger() == 0 && NewCheckHoldsValues()) {
        const WithoutNumber answer =
            table.Leaving() && AskLeaveWithoutNumber ? AskLeaveWithoutNumber() : WithoutNumber::Number;
        if (answer == WithoutNumber::Stay)
            throw EAbort();
        if (answer == WithoutNumber::Number) {
            if (NumberMissing)
                NumberMissing();
            throw Exception(NumberMissingMessage());
        }
    }

    const RegionalSettings &regional = Regional();
    if (m_dateEdit.text().isEmpty())
        m_dateEdit.setText(FormatDate(regional.shortDateFormat, Today()));
    m_data.Tbl_ScheckAusstelldatum->SetAsString(m_dateEdit.text());

    const QString flag = BookedFlag(m_data.Tbl_ScheckGebucht->AsString());
    if (flag == QStringLiteral("Ja") && m_data.Tbl_ScheckBuchdatum->IsNull())
        m_data.Tbl_ScheckBuchdatum->SetAsString(FormatDate(regional.shortDateFormat, Now()));
    m_data.Tbl_ScheckGebucht->SetAsString(flag);

    if (m_data.Tbl_ScheckSchecknummer->AsInteger() == 0) {
        // A stored check whose number the user cleared is deleted only when
        // the user says so; otherwise its number comes back.
        const QVariant stored = m_data.Tbl_ScheckSchecknummer->OldValue();
        if (stored.isValid() && stored.toInt() != 0 && AskDeleteWithoutNumber && !AskDeleteWithoutNumber()) {
            m_data.Tbl_ScheckSchecknummer->SetAsInteger(stored.toInt());
            return;
        }
        // A check without number is never stored: a new one is dropped, a
        // stored one deleted with its changes, and the save ends silently.
        m_data.Tbl_Scheck.Delete();
        throw EAbort();
    }
}
