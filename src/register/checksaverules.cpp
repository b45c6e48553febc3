// SPDX-License-Identifier: GPL-3.0-or-later
// The check save rules and the date field's copies to and from the record.
#include "register/checksaverules.h"

#include "base/errors.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"
#include "store/checkbook.h"

CheckSaveRules::CheckSaveRules(Checkbook &book, TDateEdit &dateEdit)
    : m_data(book.Hauptfenster), m_dateEdit(dateEdit)
{
    TTable &table = m_data.Tbl_Scheck;
    table.OnNewRecord = [this](TDataSet &) { Tbl_ScheckNewRecord(); };
    table.AfterInsert = [this](TDataSet &) { Tbl_ScheckAfterInsert(); };
    table.AfterEdit = [this](TDataSet &) { Tbl_ScheckAfterEdit(); };
    table.BeforePost = [this](TDataSet &) { Tbl_ScheckBeforePost(); };
}

CheckSaveRules::~CheckSaveRules()
{
    TTable &table = m_data.Tbl_Scheck;
    table.OnNewRecord = nullptr;
    table.AfterInsert = nullptr;
    table.AfterEdit = nullptr;
    table.BeforePost = nullptr;
}

void CheckSaveRules::Tbl_ScheckNewRecord()
{
    CopyDateToField();
}

void CheckSaveRules::Tbl_ScheckAfterInsert()
{
    m_data.Tbl_ScheckScheck_art->SetAsInteger(1);
}

void CheckSaveRules::Tbl_ScheckAfterEdit()
{
    CopyDateToField();
}

void CheckSaveRules::CopyDateToField()
{
    m_dateEdit.setText(m_data.Tbl_ScheckAusstelldatum->AsString());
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

void CheckSaveRules::Tbl_ScheckBeforePost()
{
    const RegionalSettings &regional = Regional();
    if (m_dateEdit.text().isEmpty())
        m_dateEdit.setText(FormatDate(regional.shortDateFormat, Today()));
    m_data.Tbl_ScheckAusstelldatum->SetAsString(m_dateEdit.text());

    const QString flag = BookedFlag(m_data.Tbl_ScheckGebucht->AsString());
    if (flag == QStringLiteral("Ja") && m_data.Tbl_ScheckBuchdatum->IsNull())
        m_data.Tbl_ScheckBuchdatum->SetAsString(FormatDate(regional.shortDateFormat, Now()));
    m_data.Tbl_ScheckGebucht->SetAsString(flag);

    if (m_data.Tbl_ScheckSchecknummer->AsInteger() == 0) {
        // A check without number is never stored: a new one is dropped, a
        // stored one deleted with its changes, and the save ends silently.
        m_data.Tbl_Scheck.Delete();
        throw EAbort();
    }
}
