// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the checks straight from their table file, each value as it is
// stored (from a server through the engine), with the register's rule for
// the type's name, and writing them as CSV.
#include "legacy/csvexport.h"

#include "legacy/conversion.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/filenames.h"
#include "dates/regional.h"
#include "store/checkbookfiles.h"
#include "tables/backend.h"
#include "tables/engine.h"
#include "tables/sqliteconnection.h"
#include "tables/table.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <array>
#include <cmath>
#include <memory>

namespace {

// Beyond this an amount's cents are no longer exact in a double; such an
// amount is written in the shortest text that reads back as the same number.
constexpr double ExactCentsBelow = 9007199254740992.0 / 100; // 2^53 cents

// The number v as the file holds it: digits for a whole number a double
// holds exactly, otherwise the shortest text that reads back as v, with the
// regional decimal separator.
QString numberText(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(v));
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    text.replace(u'.', Regional().decimalSeparator);
    return text;
}

// A value as SQLite holds it: its kind (SQLITE_NULL, SQLITE_INTEGER, ...),
// its text (every digit of an integer) and its value as a double (exact for
// a real).
struct Stored {
    int kind = SQLITE_NULL;
    QString text;
    double value = 0;
};

Stored storedValue(sqlite3_stmt *stmt, int column)
{
    Stored v;
    v.kind = sqlite3_column_type(stmt, column);
    v.value = sqlite3_column_double(stmt, column);
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    v.text = QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    return v;
}

// A value the engine read, in the form of a stored one: dates as
// YYYY-MM-DD, integers with every digit.
Stored engineValue(const TField &field)
{
    Stored v;
    if (field.IsNull())
        return v;
    const QVariant value = field.Value();
    switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        v.kind = SQLITE_INTEGER;
        v.value = value.toDouble();
        v.text = QString::number(value.toLongLong());
        break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        v.kind = SQLITE_FLOAT;
        v.value = value.toDouble();
        v.text = QString::number(v.value, 'g', 17);
        break;
    case TFieldType::ftDate:
        v.kind = SQLITE_TEXT;
        v.text = value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                    : field.AsString();
        break;
    default:
        v.kind = SQLITE_TEXT;
        v.text = field.AsString();
        break;
    }
    return v;
}

// A text or date field as the file holds it: as stored, guarded. A date
// another program stored as something else than a date goes out as well.
QString textField(const Stored &v)
{
    return v.kind == SQLITE_NULL ? QString() : CsvField(v.text, true);
}

// A field of a number column (Schecknummer, Betrag) as the file holds it:
// the value as stored. notNumber receives the stored text of a value that
// is no finite number; such a value goes out as that text.
QString numberField(const Stored &v, bool amount, QString &notNumber)
{
    if (v.kind == SQLITE_NULL)
        return QString();
    if (v.kind == SQLITE_INTEGER)
        return amount && std::fabs(v.value) < ExactCentsBelow ? CsvAmount(v.value) : v.text;
    if (v.kind == SQLITE_FLOAT) {
        if (!std::isfinite(v.value)) {
            notNumber = v.value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
            return notNumber;
        }
        return CsvField(amount ? CsvAmount(v.value) : numberText(v.value), false);
    }
    double parsed = 0;
    if (!ParseFloat(v.text, parsed))
        notNumber = v.text;
    return CsvField(v.text, true);
}

// The type number the register shows for a stored check type: taken as
// 16-bit signed, below 1 as 1 (a real read rounded, as the engine reads
// it); 0 when the value names no type at all.
int typeShown(const Stored &v)
{
    qint64 number = 0;
    if (v.kind == SQLITE_INTEGER)
        number = v.text.toLongLong();
    else if (v.kind == SQLITE_FLOAT && std::fabs(v.value) < 9.0e18)
        number = std::llround(v.value);
    else if (v.kind != SQLITE_NULL)
        return 0;
    const int type = static_cast<qint16>(number);
    return type < 1 ? 1 : type;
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
    if (!(std::fabs(value) < ExactCentsBelow))
        return std::isfinite(value) ? numberText(value) : QString::number(value);
    double cents = std::round(value * 100.0) / 100.0;
    if (cents == 0.0)
        cents = 0.0; // no "-0,00"
    QString text = QString::number(cents, 'f', 2);
    text.replace(u'.', Regional().decimalSeparator);
    return text;
}

QByteArray ChecksAsCsv(const QString &directory, const QString &indexField, int *checkCount, QStringList *notNumbers)
{
    const CheckbookFormat format = IsServerLocation(directory) ? CheckbookFormat() : InspectCheckbook(directory);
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

    const QString separator = QStringLiteral(";");
    QString out = CsvColumns().join(separator) + QStringLiteral("\r\n");
    int count = 0;
    // One check: its seven values in the columns' order.
    const auto addCheck = [&](const std::array<Stored, 7> &v) {
        ++count;
        const auto numeric = [&](int column, bool amount) {
            QString notNumber;
            const QString text = numberField(v[static_cast<size_t>(column)], amount, notNumber);
            if (!notNumber.isNull() && notNumbers)
                *notNumbers << QStringLiteral("Satz %1: %2 „%3“ ist keine Zahl")
                                   .arg(count)
                                   .arg(column == 5 ? QStringLiteral("Scheck_art") : CsvColumns().at(column), notNumber);
            return text;
        };
        const QString checkNumber = numeric(1, false);
        const QString amount = numeric(4, true);
        const int type = typeShown(v[5]);
        if (type == 0)
            numeric(5, false);
        const QStringList fields = {
            textField(v[0]), checkNumber, textField(v[2]), textField(v[3]), amount,
            CsvField(names.value(type, QStringLiteral("unbekannt")), true), textField(v[6]),
        };
        out += fields.join(separator) + QStringLiteral("\r\n");
    };

    if (IsServerLocation(directory)) {
        // A server's columns hold values of their types only: the engine
        // reads them, in the register's order.
        TTable table(QStringLiteral("Scheck"));
        table.SetDatabaseName(directory);
        table.SetTableName(ScheckFileName());
        table.SetIndexFieldNames(indexField);
        table.Open();
        const QStringList names7{QStringLiteral("Ausstelldatum"), QStringLiteral("Schecknummer"),
                                 QStringLiteral("Verwendungszweck"), QStringLiteral("Gebucht"),
                                 QStringLiteral("Betrag"), QStringLiteral("Scheck_art"), QStringLiteral("Buchdatum")};
        std::array<TField *, 7> fields{};
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i] = table.FieldByName(names7[static_cast<qsizetype>(i)]);
        for (table.First(); !table.Eof(); table.Next()) {
            std::array<Stored, 7> v;
            for (size_t i = 0; i < fields.size(); ++i)
                v[i] = engineValue(*fields[i]);
            addCheck(v);
        }
        table.Close();
    } else {
        // The register's order: the fields, then a check's row id, as the
        // table orders.
        QByteArray order;
        for (const QString &field : SplitFieldNames(indexField)) {
            if (CsvColumns().contains(field))
                order += field.toUtf8() + ", ";
        }
        // Read from SQLite row by row, through the engine's own open of a
        // table file (its checks and messages), each value of its stored
        // kind: what another program stored goes out as stored, and a
        // million checks take no more memory than the text they make.
        const QString file = FindTableFile(directory, ScheckFileName());
        if (file.isEmpty())
            throw EDBEngineError(DbMessages::FileMissing().arg(JoinPath(directory, ScheckFileName())), SQLITE_CANTOPEN);
        const std::unique_ptr<SqliteConnection> db = SqliteConnection::OpenFile(file);
        const SqliteStatement checks = db->prepare(
            "SELECT Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, Scheck_art, Buchdatum FROM "
                + QuoteIdent(TableNameOfFile(QFileInfo(file).fileName())).toUtf8() + " ORDER BY " + order + "rowid",
            EngineAction::Read);
        int rc;
        while ((rc = sqlite3_step(checks.get())) == SQLITE_ROW) {
            std::array<Stored, 7> v;
            for (int c = 0; c < 7; ++c)
                v[static_cast<size_t>(c)] = storedValue(checks.get(), c);
            addCheck(v);
        }
        if (rc != SQLITE_DONE)
            db->fail(rc, EngineAction::Read);
    }
    if (checkCount)
        *checkCount = count;
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

int ExportChecksCsv(const QString &directory, const QString &indexField, const QString &file, QStringList *notNumbers)
{
    int checks = 0;
    const QByteArray bytes = ChecksAsCsv(directory, indexField, &checks, notNumbers);
    WriteFileAtomically(file, bytes);
    return checks;
}

QString NotNumbersReport(const QStringList &notNumbers, qsizetype shown)
{
    if (notNumbers.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("Diese Werte sind keine Zahlen; sie stehen so in der Datei, wie sie gespeichert sind:")};
    for (qsizetype i = 0; i < notNumbers.size() && i < shown; ++i)
        lines << notNumbers[i] + u'.';
    if (notNumbers.size() > shown)
        lines << QStringLiteral("… und %1 weitere.").arg(notNumbers.size() - shown);
    return lines.join(u'\n');
}
