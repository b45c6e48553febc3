// SPDX-License-Identifier: GPL-3.0-or-later
// The check list's report fields and file names.
#include "printing/checkfields.h"

#include "dates/datetext.h"
#include "dates/numbertext.h"
#include "reportlib/reportlib.h"
#include "store/checkbook.h"
#include "store/checkbookname.h"

#include <QVariant>

namespace {

// A value another program stored as text that is not of the column's kind
// (a date column holding "garbage") prints as it is stored: the fields are
// texts, and one odd value must not stop the list.
bool StoredAsOddText(const TField &field)
{
    return field.Value().typeId() == QMetaType::QString;
}

QString dateText(const TField &field)
{
    if (field.IsNull())
        return QString();
    return StoredAsOddText(field) ? field.AsString() : DateToText(field.AsDateTime());
}

QString amountText(const TField &field)
{
    if (field.IsNull())
        return QString();
    return StoredAsOddText(field) ? field.AsString() : FormatFloatGeneral(field.AsFloat());
}

} // namespace

void DefineCheckFields(TReportLib &lib, const Checkbook &book)
{
    const HauptfensterData &data = book.Hauptfenster;
    const TField &number = *data.Tbl_ScheckSchecknummer;
    const TField &amount = *data.Tbl_ScheckBetrag;
    const TField &type = *data.Tbl_ScheckScheck_art;
    // An empty type number counts as 0, which the name rule turns into 1.
    const QString typeName = book.ArtText(type.IsNull() ? 0 : type.AsInteger());

    const auto define = [&lib](const char16_t *name, const QString &contents) {
        lib.DefineField(lib.hJob(), QString::fromUtf16(name), contents, reportlib::FieldText, QString());
    };
    define(u"Schecknummer", number.AsString());
    define(u"Ausstelldatum", dateText(*data.Tbl_ScheckAusstelldatum));
    define(u"Verwendungszweck", data.Tbl_ScheckVerwendungszweck->AsString());
    define(u"Gebucht", data.Tbl_ScheckGebucht->AsString());
    define(u"Betrag", amountText(amount));
    define(u"Scheckart", typeName);
    define(u"Buchdatum", dateText(*data.Tbl_ScheckBuchdatum));
    lib.DefineField(lib.hJob(), QStringLiteral("Scheckbuch"), CheckbookShortName(data.Tbl_Scheck.DatabaseName()),
                    reportlib::FieldVariable, QString());
}

QString CheckListProjectPath(const QString &programDirectory)
{
    return CheckListPreviewDirectory(programDirectory) + QStringLiteral("SCHECK.lst");
}

QString CheckListPreviewDirectory(const QString &programDirectory)
{
    return programDirectory.endsWith(u'/') ? programDirectory : programDirectory + u'/';
}
