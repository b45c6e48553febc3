// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a checkbook directory: typed paths (or a server's connection
// text), the write test, a new checkbook's directory and tables, and the
// default checkbook of the program directory.
#include "store/checkbookfiles.h"

#include "tables/engine.h"
#include "tables/serverlocation.h"
#include "tables/table.h"

#include "base/errors.h"
#include "base/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Drops slashes from the end until none or a single character is left: "/a/b//" becomes "/a/b",
// while "/" stays because its size is 1. A connection text comes back unchanged.
QString withoutTrailingSlash(const QString &directory)
{
    QString d = directory;
    while (!IsServerLocation(d) && d.size() > 1 && d.endsWith(u'/'))
        d.chop(1);
    return d;
}

void prepareNewTable(TTable &newTbl, TTable &source, const QString &directory, const QString &fileName)
{
    // The index definitions are read afresh in either case, the field definitions only when source
    // is closed; an open source passes on the FieldDefs it already holds.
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

QString ResolveCheckbookDirectory(const QString &typed, const QString &base, const QString &home)
{
    // Without this return an empty text would be joined to base and so name the base directory
    // itself.
    if (typed.isEmpty())
        return QString();
    // Tested before any path handling, because a connection text that does not start with "/"
    // would otherwise be taken as relative and joined to base.
    if (IsServerLocation(typed))
        return NormalizedServerLocation(typed);
    QString path = typed;
    // With home "/home/u", "~/a" loses its first character and becomes "/home/u/a". A text such as
    // "~name" matches neither form and is treated as a relative path.
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        path = home + path.mid(1);
    else if (!path.startsWith(u'/'))
        path = JoinPath(base, path);
    // cleanPath keeps the root "/" and drops a trailing "/" of any other;
    // it leaves a ".." above the root, which names the root itself.
    QString clean = QDir::cleanPath(path);
    // Each pass removes one leading "/..": "/../../a" becomes "/../a", then "/a". The bare "/.."
    // has size 3, so mid(3) would leave nothing; it is turned into "/" instead. A name like "/..a"
    // is not touched.
    while (clean == QStringLiteral("/..") || clean.startsWith(QStringLiteral("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

QString ControlCharacterProblem(const QString &text)
{
    if (ContainsControlCharacters(text))
        return QStringLiteral("Der Pfad enthält Steuerzeichen und kann nicht verwendet werden.");
    return QString();
}

// The first problem found is the one reported. The length limit comes before the split between
// server and directory, so it holds for connection texts too.
QString CheckbookDirectoryProblem(const QString &directory)
{
    if (const QString problem = ControlCharacterProblem(directory); !problem.isEmpty())
        return problem;
    // The settings file keeps 255 characters; a longer directory would name
    // another one after a restart.
    if (directory.size() > MaxCheckbookDirectoryLength)
        return QStringLiteral("Der Pfad des Scheckbuchs ist zu lang (%1 Zeichen). Erlaubt sind höchstens %2 Zeichen.")
            .arg(directory.size())
            .arg(MaxCheckbookDirectoryLength);
    if (IsServerLocation(directory))
        return ServerLocationProblem(directory);
    const QFileInfo info(directory);
    // Has to come before the isDir test, which is also false for a missing path and would report
    // it as a file. A link whose target is missing counts as not existing.
    if (!info.exists())
        return QString();
    if (!info.isDir())
        return QStringLiteral("%1 ist eine Datei und kein Verzeichnis!").arg(directory);
    // Without reading it, the tables of the directory cannot be found.
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("Das Verzeichnis %1 kann nicht gelesen werden: keine Leseberechtigung!").arg(directory);
    return QString();
}

bool HasCheckbook(const QString &directory)
{
    if (IsServerLocation(directory))
        return TableExists(directory, ScheckFileName());
    const QString checks = FindFileNoCase(directory, ScheckFileName());
    // A directory that happens to be called SCHECK.DB does not count as a checkbook; a link to a
    // regular file does.
    return !checks.isEmpty() && QFileInfo(checks).isFile();
}

bool DirectoryWritable(const QString &directory)
{
    const QByteArray path = QFile::encodeName(JoinPath(directory, QStringLiteral("DIRTST.TST")));
    // The file there is replaced, never opened: through a link it would
    // truncate the file the link names, and a FIFO would block the open.
    ::unlink(path.constData());
    // O_EXCL makes the open fail if the name is still taken, for example because it is a directory
    // that unlink could not remove; the answer is then false.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const char one = 1;
    // Creating an empty file can succeed on a full disk, so only a written byte shows that data
    // fits.
    const bool written = ::write(fd, &one, 1) == 1;
    // Closed before either result is looked at, so the descriptor is released after a failed write
    // too. Some file systems report a write error only at close.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        return false;
    ::unlink(path.constData());
    return true;
}

bool MakeCheckbookDirectory(const QString &directory)
{
    // mkdir also fails when the directory is already there, so its result says little and the
    // write test decides. Only the last level is created: with a missing parent, the test file
    // cannot be created either and the result is false.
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

// CreateDefaultCheckbook compares a table it finds with this list, order included. A change here
// therefore makes it replace an empty SCHECK.DB of the former layout.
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

// Neither index is declared unique, so several checks may share a date or a number.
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

// The numbers are what a check stores in its Scheck_art. Type 1 also stands in for numbers below 1
// (see ShownScheckArt), so a check with type 0 is shown as "Scheck".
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
            // Taken while the table is open, together with the count, for the choice below.
            const bool sameLayout = scheck.FieldDefs == ScheckFieldDefs() && scheck.IndexDefs == ScheckIndexDefs();
            scheck.Close();
            // Rows outweigh layout: a single check keeps the file even if its fields differ. An
            // empty table with another layout meets neither branch, so writeScheck stays true and
            // the table is created anew.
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
            // Only the check table is given up here; the type table below is still dealt with.
            report << QStringLiteral("%1 bleibt unberührt: %2").arg(scheck.FilePath(), error.message());
        }
    }
    if (writeScheck) {
        // Also overwrites the definitions that opening a table of another layout left in scheck.
        scheck.FieldDefs = ScheckFieldDefs();
        scheck.IndexDefs = ScheckIndexDefs();
        scheck.CreateTable();
        report << QStringLiteral("%1 angelegt (leer).").arg(scheck.FilePath());
    }

    TTable types(QStringLiteral("Scheckar"));
    types.SetDatabaseName(directory);
    types.SetTableName(ScheckarFileName());
    // Existence alone decides here; unlike SCHECK.DB, the table is not opened, so even one without
    // types is kept.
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
        // Set explicitly although the field is ftAutoInc, so that each name gets exactly the
        // number listed for it.
        number->SetAsInteger(type.first);
        name->SetAsString(type.second);
        types.Post();
    }
    report << QStringLiteral("%1 angelegt mit %2 Scheckarten.").arg(types.FilePath()).arg(types.RecordCount());
    types.Close();
    return report;
}
