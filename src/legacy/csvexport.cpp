// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the checks through the table engine, with the register's rule for
// the type's name, and writing them as CSV.
#include "legacy/csvexport.h"

#include "legacy/conversion.h"
#include "base/fileio.h"

#include "base/errors.h"
#include "dates/regional.h"
#include "store/checkbookfiles.h"
#include "tables/table.h"

#include <QDate>
#include <QHash>

#include <cmath>

namespace {

QString dateText(const TField &field)
{
    if (field.IsNull())
        return QString();
    const QVariant v = field.Value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A text another program stored in a date field goes out as text.
    return CsvField(field.AsString(), true);
}

} // namespace

QStringList CsvColumns()
{
    return {QStringLiteral("Ausstelldatum"), QStringLiteral("Schecknummer"), QStringLiteral("Verwendungszweck"),
            QStringLiteral("Gebucht"),       QStringLiteral("Betrag"),       QStringLiteral("Scheckart"),
            QStringLiteral("Buchdatum")};
}

QString CsvField(const QString &value, bool guard)
{
    QString text = value;
    if (guard && !text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            text.prepend(u'\'');
    }
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QString CsvAmount(double value)
{
    double cents = std::round(value * 100.0) / 100.0;
    if (cents == 0.0)
        cents = 0.0; // no "-0,00"
    QString text = QString::number(cents, 'f', 2);
    text.replace(u'.', Regional().decimalSeparator);
    return text;
}

QByteArray ChecksAsCsv(const QString &directory, const QString &indexField, int *checks)
{
    const CheckbookFormat format = InspectCheckbook(directory);
    if (format.anyParadox())
        throw Exception(QStringLiteral("Das Scheckbuch in '%1' liegt im alten Paradox-Format vor. Talvero wandelt es "
                                       "beim Öffnen um, oder: talvero --convert '%1'.")
                            .arg(directory));

    TTable types(QStringLiteral("Scheckar"));
    types.SetDatabaseName(directory);
    types.SetTableName(ScheckarFileName());
    types.Open();
    QHash<int, QString> names;
    TField *number = types.FieldByName(QStringLiteral("Scheck_art"));
    TField *name = types.FieldByName(QStringLiteral("Scheckart"));
    for (types.First(); !types.Eof(); types.Next())
        names.insert(number->AsInteger(), name->AsString());
    types.Close();

    TTable table(QStringLiteral("Scheck"));
    table.SetDatabaseName(directory);
    table.SetTableName(ScheckFileName());
    table.SetIndexFieldNames(indexField);
    table.Open();
    TField *ausstelldatum = table.FieldByName(QStringLiteral("Ausstelldatum"));
    TField *schecknummer = table.FieldByName(QStringLiteral("Schecknummer"));
    TField *zweck = table.FieldByName(QStringLiteral("Verwendungszweck"));
    TField *gebucht = table.FieldByName(QStringLiteral("Gebucht"));
    TField *betrag = table.FieldByName(QStringLiteral("Betrag"));
    TField *art = table.FieldByName(QStringLiteral("Scheck_art"));
    TField *buchdatum = table.FieldByName(QStringLiteral("Buchdatum"));

    const QString separator = QStringLiteral(";");
    QString out = CsvColumns().join(separator) + QStringLiteral("\r\n");
    int count = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        // The register's rule: the number taken as 16-bit signed, below 1 as 1.
        int type = static_cast<qint16>(art->AsInteger());
        if (type < 1)
            type = 1;
        const QStringList fields = {
            dateText(*ausstelldatum),
            schecknummer->IsNull() ? QString() : QString::number(schecknummer->AsInteger()),
            CsvField(zweck->AsString(), true),
            CsvField(gebucht->AsString(), true),
            betrag->IsNull() ? QString() : CsvField(CsvAmount(betrag->AsFloat()), false),
            CsvField(names.value(type, QStringLiteral("unbekannt")), true),
            dateText(*buchdatum),
        };
        out += fields.join(separator) + QStringLiteral("\r\n");
        ++count;
    }
    table.Close();
    if (checks)
        *checks = count;
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

int ExportChecksCsv(const QString &directory, const QString &indexField, const QString &file)
{
    int checks = 0;
    const QByteArray bytes = ChecksAsCsv(directory, indexField, &checks);
    WriteFileAtomically(file, bytes);
    return checks;
}
