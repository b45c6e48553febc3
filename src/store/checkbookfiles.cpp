// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a checkbook directory: the write test, a new checkbook's
// directory and tables, and the default checkbook of the program directory.
#include "store/checkbookfiles.h"

#include "tables/engine.h"
#include "tables/table.h"

#include "base/errors.h"
#include "base/filenames.h"

#include <QDir>
#include <QFile>

namespace {

QString withoutTrailingSlash(const QString &directory)
{
    QString d = directory;
    while (d.size() > 1 && d.endsWith(u'/'))
        d.chop(1);
    return d;
}

void prepareNewTable(TTable &newTbl, TTable &source, const QString &directory, const QString &fileName)
{
    source.UpdateIndexDefs();
    if (!source.Active())
        source.UpdateFieldDefs();
    newTbl.Close();
    newTbl.SetDatabaseName(withoutTrailingSlash(directory));
    newTbl.SetTableName(fileName);
    newTbl.FieldDefs = source.FieldDefs;
    newTbl.IndexDefs = source.IndexDefs;
}

} // namespace

bool DirectoryWritable(const QString &directory)
{
    const QString path = JoinPath(directory, QStringLiteral("DIRTST.TST"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const char one = 1;
    const bool written = file.write(&one, 1) == 1 && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        return false;
    QFile::remove(path);
    return true;
}

bool MakeCheckbookDirectory(const QString &directory)
{
    QDir().mkdir(directory);
    return DirectoryWritable(directory);
}

void CreateTableLike(TTable &newTbl, TTable &source, const QString &directory, const QString &fileName)
{
    prepareNewTable(newTbl, source, directory, fileName);
    newTbl.CreateTable();
    newTbl.Close();
}

void CreateTableLikeWithRows(TTable &newTbl, TTable &source, const QString &directory, const QString &fileName)
{
    prepareNewTable(newTbl, source, directory, fileName);
    // Rows and table arrive in one piece: the file takes its place only
    // once the rows are in.
    newTbl.CreateTableWithRows(source);
    newTbl.Close();
}

QList<TFieldDef> ScheckFieldDefs()
{
    return {
        {QStringLiteral("Ausstelldatum"), TFieldType::ftDate, 0, false},
        {QStringLiteral("Schecknummer"), TFieldType::ftInteger, 0, false},
        {QStringLiteral("Verwendungszweck"), TFieldType::ftString, 60, false},
        {QStringLiteral("Gebucht"), TFieldType::ftString, 10, false},
        {QStringLiteral("Betrag"), TFieldType::ftCurrency, 0, false},
        {QStringLiteral("Scheck_art"), TFieldType::ftInteger, 0, false},
        {QStringLiteral("Buchdatum"), TFieldType::ftDate, 0, false},
        {QStringLiteral("Konto"), TFieldType::ftInteger, 0, false},
    };
}

QList<TIndexDef> ScheckIndexDefs()
{
    return {
        {QStringLiteral("Ausstelldatum"), QStringLiteral("Ausstelldatum"), {}},
        {QStringLiteral("Schecknummer"), QStringLiteral("Schecknummer"), {}},
    };
}

QList<TFieldDef> ScheckarFieldDefs()
{
    return {
        {QStringLiteral("Scheck_art"), TFieldType::ftAutoInc, 0, false},
        {QStringLiteral("Scheckart"), TFieldType::ftString, 40, false},
    };
}

QList<TIndexDef> ScheckarIndexDefs()
{
    return {{QString(), QStringLiteral("Scheck_art"), TIndexOptions(TIndexOption::ixPrimary) | TIndexOption::ixUnique}};
}

QList<QPair<int, QString>> DefaultCheckTypes()
{
    return {
        {1, QStringLiteral("Scheck")},
        {2, QStringLiteral("Barscheck")},
        {3, QStringLiteral("Verrechnungsscheck")},
    };
}

QStringList CreateDefaultCheckbook(const QString &directory)
{
    QStringList report;
    TTable scheck(QStringLiteral("Scheck"));
    scheck.SetDatabaseName(directory);
    scheck.SetTableName(ScheckFileName());
    bool writeScheck = true;
    if (scheck.Exists()) {
        try {
            scheck.Open();
            const int checks = scheck.RecordCount();
            const bool sameLayout = scheck.FieldDefs == ScheckFieldDefs() && scheck.IndexDefs == ScheckIndexDefs();
            scheck.Close();
            if (checks > 0) {
                writeScheck = false;
                report << QStringLiteral("%1 enthält %2 Schecks und bleibt, wie es ist.").arg(scheck.FilePath()).arg(checks);
            } else if (sameLayout) {
                writeScheck = false;
                report << QStringLiteral("%1 ist da und leer.").arg(scheck.FilePath());
            }
        } catch (const Exception &error) {
            // Never replace a file we cannot read: it may hold checks.
            writeScheck = false;
            report << QStringLiteral("%1 bleibt unberührt: %2").arg(scheck.FilePath(), error.message());
        }
    }
    if (writeScheck) {
        scheck.FieldDefs = ScheckFieldDefs();
        scheck.IndexDefs = ScheckIndexDefs();
        scheck.CreateTable();
        report << QStringLiteral("%1 angelegt (leer).").arg(scheck.FilePath());
    }

    TTable types(QStringLiteral("Scheckar"));
    types.SetDatabaseName(directory);
    types.SetTableName(ScheckarFileName());
    if (types.Exists()) {
        report << QStringLiteral("%1 ist da und bleibt, wie es ist.").arg(types.FilePath());
        return report;
    }
    types.FieldDefs = ScheckarFieldDefs();
    types.IndexDefs = ScheckarIndexDefs();
    types.CreateTable();
    types.Open();
    TField *number = types.FieldByName(QStringLiteral("Scheck_art"));
    TField *name = types.FieldByName(QStringLiteral("Scheckart"));
    for (const auto &type : DefaultCheckTypes()) {
        types.Append();
        number->SetAsInteger(type.first);
        name->SetAsString(type.second);
        types.Post();
    }
    report << QStringLiteral("%1 angelegt mit %2 Scheckarten.").arg(types.FilePath()).arg(types.RecordCount());
    types.Close();
    return report;
}
