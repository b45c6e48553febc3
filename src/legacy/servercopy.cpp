// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a directory checkbook through the table engine and handing both
// tables to the server backend, which creates and fills them in one go.
#include "legacy/servercopy.h"

#include "legacy/conversion.h"
#include "store/checkbookfiles.h"
#include "tables/dberrors.h"
#include "tables/pgbackend.h"
#include "tables/serverlocation.h"
#include "tables/table.h"

#include <QDate>
#include <QFileInfo>

namespace {

// Turns one field of the current record into the variant the server rows carry. Kinds without a
// case of their own, such as a bool, end in the default branch as their text.
TValue valueOfField(const TField &field)
{
    const QVariant v = field.Value();
    // Tested before the type, because a null QVariant can still name one: a null QDate would
    // otherwise reach DateToValue.
    if (!v.isValid() || v.isNull())
        return std::monostate();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DateToValue(v.toDate());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return static_cast<qint64>(v.toLongLong());
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v.toString();
    }
}

// The table's layout and all its stored records, as the file holds them.
void readTable(const QString &directory, const QString &fileName, QList<TFieldDef> &fields,
               QList<TIndexDef> &indexes, TTableRows &rows)
{
    TTable table(fileName);
    table.SetDatabaseName(directory);
    table.SetTableName(fileName);
    table.Open();
    fields = table.FieldDefs;
    indexes = table.IndexDefs;
    rows.columns = fields;
    for (table.First(); !table.Eof(); table.Next()) {
        auto record = std::make_unique<TRecord>();
        // Values are appended in the order of fields, which is also rows.columns, so the value at
        // index i belongs to column i.
        for (const TFieldDef &def : std::as_const(fields))
            record->Values.push_back(valueOfField(*table.FieldByName(def.Name)));
        rows.records.push_back(std::move(record));
    }
    table.Close();
}

} // namespace

ServerCopyResult CopyCheckbookToServer(const QString &directory, const QString &connection)
{
    // Every refusal comes before the first table is opened, the connection text being checked
    // before the directory.
    const QString problem = ServerLocationProblem(connection);
    if (!problem.isEmpty())
        throw Exception(problem);
    if (!QFileInfo(directory).isDir())
        throw Exception(QStringLiteral("Das Verzeichnis '%1' existiert nicht.").arg(directory));
    if (!HasCheckbook(directory))
        throw Exception(QStringLiteral("Im Verzeichnis '%1' gibt es kein Scheckbuch: die Datei SCHECK.DB fehlt.")
                            .arg(directory));
    // One arg call fills both '%1' places with the directory.
    if (InspectCheckbook(directory).anyParadox())
        throw Exception(QStringLiteral("Das Scheckbuch in '%1' liegt im alten Paradox-Format vor. Wandeln Sie es erst "
                                       "um: talvero --convert '%1'.")
                            .arg(directory));
    QList<TFieldDef> typeFields, checkFields;
    QList<TIndexDef> typeIndexes, checkIndexes;
    // CreateServerTables gets pointers to these two, so they must stay alive and unmoved until it
    // returns.
    TTableRows types, checks;
    readTable(directory, ScheckarFileName(), typeFields, typeIndexes, types);
    readTable(directory, ScheckFileName(), checkFields, checkIndexes, checks);
    const std::vector<qint64> written =
        CreateServerTables(connection,
                           {{ScheckarFileName(), typeFields, typeIndexes, &types},
                            {ScheckFileName(), checkFields, checkIndexes, &checks}},
                           ScheckFileName());
    // The counts come in the order of the list above, types first, while the result starts with
    // checks: 3 types and 120 checks arrive as {3, 120} and leave as {120, 3}.
    return {written.at(1), written.at(0)};
}
