// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of a Paradox checkbook. Everything is read and checked
// before the first byte is written; from the backup on, every step that
// changes the directory is noted so that a failure can undo it.
#include "legacy/conversion.h"

#include "legacy/paradox.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/filenames.h"
#include "store/checkbookfiles.h"
#include "tables/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

enum class Kind { Date, Integer, Text, Money };

struct TargetColumn {
    const char *name;
    Kind kind;
};

const std::vector<TargetColumn> ScheckColumns = {
    {"Ausstelldatum", Kind::Date}, {"Schecknummer", Kind::Integer}, {"Verwendungszweck", Kind::Text},
    {"Gebucht", Kind::Text},       {"Betrag", Kind::Money},         {"Scheck_art", Kind::Integer},
    {"Buchdatum", Kind::Date},     {"Konto", Kind::Integer},
};

const std::vector<TargetColumn> ScheckarColumns = {{"Scheck_art", Kind::Integer}, {"Scheckart", Kind::Text}};

// Today's schema, as the store creates it.
const char *const ScheckDdl =
    "CREATE TABLE %1Scheck (\n"
    "  Ausstelldatum DATE,\n"
    "  Schecknummer INTEGER,\n"
    "  Verwendungszweck VARCHAR(60),\n"
    "  Gebucht VARCHAR(10),\n"
    "  Betrag CURRENCY,\n"
    "  Scheck_art INTEGER,\n"
    "  Buchdatum DATE,\n"
    "  Konto INTEGER\n"
    ");\n"
    "CREATE INDEX %1Ausstelldatum ON Scheck(Ausstelldatum);\n"
    "CREATE INDEX %1Schecknummer ON Scheck(Schecknummer);\n";
const char *const ScheckarDdl =
    "CREATE TABLE %1Scheckar (\n"
    "  Scheck_art INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  Scheckart VARCHAR(40)\n"
    ");\n";

bool accepts(Kind kind, quint8 type)
{
    switch (kind) {
    case Kind::Date:
        return type == ParadoxType::Date || type == ParadoxType::Timestamp;
    case Kind::Integer:
        return type == ParadoxType::Short || type == ParadoxType::Long || type == ParadoxType::AutoInc
            || type == ParadoxType::Number;
    case Kind::Money:
        return type == ParadoxType::Money || type == ParadoxType::Number || type == ParadoxType::Short
            || type == ParadoxType::Long || type == ParadoxType::AutoInc;
    case Kind::Text:
        return type == ParadoxType::Alpha;
    }
    return false;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Date:
        return QStringLiteral("Datum");
    case Kind::Integer:
        return QStringLiteral("ganze Zahl");
    case Kind::Money:
        return QStringLiteral("Betrag");
    case Kind::Text:
        return QStringLiteral("Text");
    }
    return QString();
}

// A value ready for SQLite: null, integer, real or text.
struct Cell {
    enum { Null, Int, Real, Text } kind = Null;
    qint64 i = 0;
    double r = 0;
    QByteArray t;
};

// One table read and turned into today's rows.
struct Prepared {
    bool present = false;
    bool paradox = false;
    QString path;
    ParadoxFile file;
    ParadoxTable table;
    std::vector<std::vector<Cell>> rows;
    TableConversion report;
    quint32 autoIncrementFloor = 0; // sqlite_sequence at least this
};

QString germanNumber(double v)
{
    QString s = QString::number(v, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

void prepare(Prepared &p, const std::vector<TargetColumn> &columns, bool keyed)
{
    p.report.fileName = QFileInfo(p.path).fileName();
    p.report.converted = true;
    p.table = ReadParadoxTable(p.file, p.path);
    const ParadoxTable &t = p.table;
    p.report.version = t.versionText();
    p.report.codePage = t.codePage;
    p.report.headerRows = t.headerRecords;
    p.report.rowsRead = static_cast<int>(t.rows.size());

    // Which old field feeds each new one.
    std::vector<int> from(columns.size(), -1);
    std::vector<bool> used(static_cast<size_t>(t.fields.size()), false);
    for (size_t c = 0; c < columns.size(); ++c) {
        const QString name = QString::fromLatin1(columns[c].name);
        const int f = t.fieldIndex(name);
        if (f < 0) {
            p.report.missing << name;
            continue;
        }
        const ParadoxField &field = t.fields[f];
        used[static_cast<size_t>(f)] = true;
        if (!field.readable()) {
            p.report.notTakenOver << QStringLiteral("'%1' (Typ %2): Inhalte dieses Typs werden nicht übernommen")
                                         .arg(field.name)
                                         .arg(field.letter());
        } else if (!accepts(columns[c].kind, field.type)) {
            p.report.notTakenOver << QStringLiteral("'%1' (Typ %2): passt nicht zum Feld '%3' (%4)")
                                         .arg(field.name)
                                         .arg(field.letter())
                                         .arg(name, kindText(columns[c].kind));
        } else {
            from[c] = f;
        }
    }
    for (qsizetype f = 0; f < t.fields.size(); ++f) {
        if (used[static_cast<size_t>(f)])
            continue;
        const ParadoxField &field = t.fields[f];
        p.report.notTakenOver << (field.readable()
                                      ? QStringLiteral("'%1' (Typ %2): die neue Tabelle hat kein solches Feld")
                                      : QStringLiteral("'%1' (Typ %2): Inhalte dieses Typs werden nicht übernommen"))
                                     .arg(field.name)
                                     .arg(field.letter());
    }
    if (keyed && from[0] >= 0 && t.fields[from[0]].type == ParadoxType::AutoInc && t.nextAutoIncrement > 0)
        p.autoIncrementFloor = t.nextAutoIncrement - 1;

    std::set<qint64> keys;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const std::vector<QVariant> &in = t.rows[r];
        std::vector<Cell> out(columns.size());
        QString skip;
        for (size_t c = 0; c < columns.size() && skip.isEmpty(); ++c) {
            if (from[c] < 0)
                continue;
            const QVariant &v = in[static_cast<size_t>(from[c])];
            if (!v.isValid())
                continue;
            const QString name = QString::fromLatin1(columns[c].name);
            Cell &cell = out[c];
            switch (columns[c].kind) {
            case Kind::Date: {
                const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                if (d.year() < 1 || d.year() > 9999) {
                    skip = QStringLiteral("%1 liegt außerhalb der Jahre 1 bis 9999").arg(name);
                    break;
                }
                cell.kind = Cell::Text;
                cell.t = d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
                break;
            }
            case Kind::Integer: {
                const double x = v.toDouble();
                if (!std::isfinite(x) || x != std::floor(x) || x < -2147483648.0 || x > 2147483647.0) {
                    skip = QStringLiteral("%1 %2 ist keine ganze Zahl").arg(name, germanNumber(x));
                    break;
                }
                cell.kind = Cell::Int;
                cell.i = static_cast<qint64>(x);
                break;
            }
            case Kind::Money: {
                const double x = v.toDouble();
                if (!std::isfinite(x) || std::fabs(x) > 1e13) {
                    skip = QStringLiteral("%1 ist kein Betrag").arg(name);
                    break;
                }
                cell.kind = Cell::Real;
                cell.r = std::round(x * 100.0) / 100.0 + 0.0; // no negative zero
                break;
            }
            case Kind::Text:
                cell.kind = Cell::Text;
                cell.t = v.toString().toUtf8();
                break;
            }
        }
        if (skip.isEmpty() && keyed) {
            if (out[0].kind != Cell::Int)
                skip = QStringLiteral("Scheckart ohne Nummer");
            else if (!keys.insert(out[0].i).second)
                skip = QStringLiteral("die Nummer %1 kommt doppelt vor").arg(out[0].i);
        }
        if (!skip.isEmpty()) {
            p.report.skipped << QStringLiteral("Satz %1: %2").arg(r + 1).arg(skip);
            continue;
        }
        p.rows.push_back(std::move(out));
    }
    p.report.rowsWritten = static_cast<int>(p.rows.size());
}

// --- SQLite ---------------------------------------------------------------------

class Db {
public:
    explicit Db(const QString &path) : m_path(path)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, path);
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *handle() const { return m_db; }

    void exec(const QByteArray &sql, const QString &file)
    {
        const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, file);
    }

    [[noreturn]] void fail(int rc, const QString &file)
    {
        const int err = m_db ? sqlite3_system_errno(m_db) : 0;
        QString reason;
        switch (rc & 0xff) {
        case SQLITE_FULL:
            reason = FileErrorReason(err == EFBIG ? EFBIG : ENOSPC);
            break;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            reason = FileErrorReason(err ? err : EACCES);
            break;
        case SQLITE_IOERR:
            if (err)
                reason = FileErrorReason(err);
            else if (rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_TRUNCATE)
                reason = QStringLiteral("Ein- oder Ausgabefehler beim Schreiben");
            else
                reason = QStringLiteral("Ein- oder Ausgabefehler");
            break;
        default:
            reason = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            break;
        }
        throw EInOutError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2.").arg(file, reason));
    }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

struct Stmt {
    sqlite3_stmt *s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

void insertRows(Db &db, const QByteArray &schema, const char *table, const std::vector<TargetColumn> &columns,
                const std::vector<std::vector<Cell>> &rows, const QString &file)
{
    QByteArray sql = "INSERT INTO " + schema + "." + table + " (";
    for (size_t c = 0; c < columns.size(); ++c)
        sql += QByteArray(c ? ", " : "") + columns[c].name;
    sql += ") VALUES (";
    for (size_t c = 0; c < columns.size(); ++c)
        sql += c ? ", ?" : "?";
    sql += ")";
    Stmt stmt;
    int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt.s, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, file);
    for (const std::vector<Cell> &row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const int at = static_cast<int>(c) + 1;
            const Cell &cell = row[c];
            switch (cell.kind) {
            case Cell::Null:
                sqlite3_bind_null(stmt.s, at);
                break;
            case Cell::Int:
                sqlite3_bind_int64(stmt.s, at, cell.i);
                break;
            case Cell::Real:
                sqlite3_bind_double(stmt.s, at, cell.r);
                break;
            case Cell::Text:
                sqlite3_bind_text(stmt.s, at, cell.t.constData(), static_cast<int>(cell.t.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        rc = sqlite3_step(stmt.s);
        if (rc != SQLITE_DONE)
            db.fail(rc, file);
        sqlite3_reset(stmt.s);
    }
}

// Numbers read from an SQLite table of the other kind, for the report of
// check types that checks use but the type table lacks. Empty when the file
// cannot be read: the report then says nothing about it.
std::set<int> numbersOf(const QString &path, const char *sql, bool *ok)
{
    std::set<int> numbers;
    *ok = false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Stmt stmt;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt.s, nullptr) == SQLITE_OK) {
            int rc;
            while ((rc = sqlite3_step(stmt.s)) == SQLITE_ROW) {
                if (sqlite3_column_type(stmt.s, 0) != SQLITE_NULL)
                    numbers.insert(static_cast<int>(sqlite3_column_int64(stmt.s, 0)));
            }
            *ok = rc == SQLITE_DONE;
        }
    }
    sqlite3_close_v2(db);
    return numbers;
}

// The register's rule for a check's type: taken as 16-bit signed, below 1
// counts as 1.
int typeShown(qint64 number)
{
    const int n = static_cast<qint16>(number);
    return n < 1 ? 1 : n;
}

// --- The files of a table ---------------------------------------------------------

// The files of table base (SCHECK or SCHECKAR) in directory: the table, its
// primary index, blob file and secondary indexes, in any case.
QStringList tableFiles(const QString &directory, const QString &base)
{
    const QRegularExpression pattern(
        QStringLiteral("^%1\\.(DB|PX|MB|X[0-9A-F]{2}|Y[0-9A-F]{2})$").arg(base),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QStringList entries = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (pattern.match(entry).hasMatch())
            names << entry;
    }
    return names;
}

QString tableReportText(const TableConversion &t)
{
    QStringList lines;
    if (!t.present)
        return QStringLiteral("%1: nicht vorhanden.").arg(t.fileName);
    if (!t.converted)
        return QStringLiteral("%1: keine Paradox-Tabelle, bleibt unverändert.").arg(t.fileName);
    lines << QStringLiteral("%1 (%2):").arg(t.fileName, t.version);
    lines << QStringLiteral("  Codepage: %1").arg(t.codePage == 0 ? QStringLiteral("nicht angegeben, 437 angenommen")
                                                                   : QString::number(t.codePage));
    lines << QStringLiteral("  Sätze laut Kopf: %1").arg(t.headerRows);
    lines << QStringLiteral("  Sätze gelesen: %1").arg(t.rowsRead);
    lines << QStringLiteral("  Sätze übernommen: %1").arg(t.rowsWritten);
    if (t.headerRows != static_cast<quint32>(t.rowsRead))
        lines << QStringLiteral("  Der Kopf nennt %1 Sätze, die Blöcke halten %2.").arg(t.headerRows).arg(t.rowsRead);
    for (const QString &s : t.skipped)
        lines << QStringLiteral("  Übersprungen: %1").arg(s);
    for (const QString &s : t.notTakenOver)
        lines << QStringLiteral("  Nicht übernommen: Feld %1").arg(s);
    if (!t.missing.isEmpty())
        lines << QStringLiteral("  In der alten Tabelle fehlen, bleiben leer: %1").arg(t.missing.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

QString reportText(const ConversionResult &r, const QString &directory, const QDateTime &when, bool typesKnown)
{
    QStringList lines;
    lines << QStringLiteral("Umwandlung des Scheckbuchs in '%1' am %2")
                 .arg(directory, when.toString(QStringLiteral("yyyy-MM-dd 'um' hh:mm:ss")));
    lines << QStringLiteral("Die alten Dateien liegen in '%1': %2")
                 .arg(r.backupFolder, r.backedUp.join(QStringLiteral(", ")));
    lines << QString();
    lines << tableReportText(r.scheckar);
    lines << QString();
    lines << tableReportText(r.scheck);
    lines << QString();
    if (!typesKnown) {
        lines << QStringLiteral("Ob alle Scheckarten der Schecks da sind, war nicht festzustellen.");
    } else if (r.missingTypes.isEmpty()) {
        lines << QStringLiteral("Jede Scheckart, die ein Scheck benutzt, steht in SCHECKAR.DB.");
    } else {
        QStringList numbers;
        for (int n : r.missingTypes)
            numbers << QString::number(n);
        lines << QStringLiteral("Scheckarten, die Schecks benutzen, die aber in SCHECKAR.DB fehlen (Anzeige "
                                "\"unbekannt\"): %1")
                     .arg(numbers.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n') + u'\n';
}

// The steps taken so far, for undoing them.
struct Undo {
    QString directory;
    QString backupFolder;
    bool backupCreated = false;
    QStringList backupFiles;
    // Originals replaced by a new table, with their old bytes.
    std::vector<std::pair<QString, const QByteArray *>> replaced;

    // Puts everything back; the empty text when it all worked, else what
    // could not be undone.
    QString run()
    {
        QStringList problems;
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
            try {
                WriteFileAtomically(it->first, *it->second);
            } catch (const Exception &error) {
                problems << error.message();
            }
        }
        if (backupCreated && problems.isEmpty()) {
            for (const QString &file : std::as_const(backupFiles))
                QFile::remove(file);
            QDir().rmdir(backupFolder);
        }
        SyncDirectory(directory);
        return problems.join(u' ');
    }
};

// The infix of the temporary files a table is built in: ".SCHECK.DB-Umwandlung-XXXXXX".
const QString BuildingInfix = QStringLiteral("-Umwandlung-");

void checkOpens(const QString &directory, const QString &fileName, int rows)
{
    TTable table(QStringLiteral("Umwandlung"));
    table.SetDatabaseName(directory);
    table.SetTableName(fileName);
    table.Open();
    const int count = table.RecordCount();
    table.Close();
    if (count != rows)
        throw Exception(QStringLiteral("Die neue Tabelle '%1' hält %2 statt %3 Sätze.").arg(fileName).arg(count).arg(rows));
}

} // namespace

bool CheckbookFormat::mixed() const
{
    return (scheckParadox && scheckarSqlite) || (scheckarParadox && scheckSqlite);
}

QString CheckbookFormat::damage() const
{
    return scheckDamage.isEmpty() ? scheckarDamage : scheckDamage;
}

namespace {

// What the table file at path is; nothing for a path that is empty.
void inspectTable(const QString &path, bool &paradox, bool &sqlite, QString &damage)
{
    if (path.isEmpty())
        return;
    if (KindOfFile(path) != FileKind::Regular) {
        damage = NotARegularFileMessage(path);
        return;
    }
    try {
        const ParadoxFile file = ReadParadoxFile(path);
        sqlite = file.bytes.startsWith(QByteArrayView("SQLite format 3\0", 16));
        if (sqlite)
            return;
        QString reason;
        paradox = IsParadoxTable(file, &reason);
        if (!paradox)
            damage = QStringLiteral("Die Datei '%1' ist beschädigt: %2.").arg(path, reason);
    } catch (const EInOutError &error) {
        damage = error.message();
    }
}

} // namespace

CheckbookFormat InspectCheckbook(const QString &directory)
{
    CheckbookFormat f;
    f.directory = directory;
    f.scheckPath = FindFileNoCase(directory, ScheckFileName());
    f.scheckarPath = FindFileNoCase(directory, ScheckarFileName());
    inspectTable(f.scheckPath, f.scheckParadox, f.scheckSqlite, f.scheckDamage);
    inspectTable(f.scheckarPath, f.scheckarParadox, f.scheckarSqlite, f.scheckarDamage);
    return f;
}

QString BackupFolderFor(const QString &directory, const QDateTime &when)
{
    const QString base = JoinPath(directory, when.toString(QStringLiteral("'Paradox-Sicherung-'yyyy-MM-dd-hhmmss")));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

QString ConversionQuestion(const CheckbookFormat &format, const QString &backupFolder)
{
    if (format.mixed()) {
        const QString old = QFileInfo(format.scheckParadox ? format.scheckPath : format.scheckarPath).fileName();
        const QString fresh = QFileInfo(format.scheckParadox ? format.scheckarPath : format.scheckPath).fileName();
        return QStringLiteral("Im Scheckbuch in '%1' liegt %2 noch im alten Paradox-Format vor, %3 schon im neuen "
                              "Format. Soll %2 jetzt umgewandelt werden? Die alten Dateien bleiben in '%4' erhalten.")
            .arg(format.directory, old, fresh, backupFolder);
    }
    return QStringLiteral("Das Scheckbuch in '%1' liegt im alten Paradox-Format vor. Soll es jetzt umgewandelt werden? "
                          "Die alten Dateien bleiben in '%2' erhalten.")
        .arg(format.directory, backupFolder);
}

ConversionResult ConvertCheckbook(const QString &directory, const QString &backupFolder, const ConversionStepHook &hook)
{
    auto step = [&hook](ConversionStep s) {
        if (hook)
            hook(s);
    };
    auto failed = [&directory](const QString &reason, const QString &after) {
        return Exception(QStringLiteral("Die Umwandlung des Scheckbuchs in '%1' ist fehlgeschlagen. %2 %3")
                             .arg(directory, reason, after));
    };
    const QString unchanged = QStringLiteral("Die alten Dateien sind unverändert.");

    // What an interrupted conversion left is removed by the next one.
    for (const QString &name : {ScheckFileName(), ScheckarFileName()}) {
        const QString found = FindFileNoCase(directory, name);
        RemoveStaleTemporaries(found.isEmpty() ? JoinPath(directory, name) : found, BuildingInfix);
    }

    const CheckbookFormat format = InspectCheckbook(directory);
    if (!format.damage().isEmpty())
        throw failed(format.damage(), unchanged);
    if (!format.anyParadox())
        throw Exception(QStringLiteral("Das Scheckbuch in '%1' liegt nicht im Paradox-Format vor.").arg(directory));

    Prepared scheck, scheckar;
    scheck.path = format.scheckPath;
    scheck.present = !scheck.path.isEmpty();
    scheck.paradox = format.scheckParadox;
    scheckar.path = format.scheckarPath;
    scheckar.present = !scheckar.path.isEmpty();
    scheckar.paradox = format.scheckarParadox;

    ConversionResult result;
    result.backupFolder = backupFolder;
    bool typesKnown = true;
    try {
        for (Prepared *p : {&scheck, &scheckar}) {
            if (p->paradox)
                p->file = ReadParadoxFile(p->path);
        }
        if (scheck.paradox)
            prepare(scheck, ScheckColumns, false);
        if (scheckar.paradox)
            prepare(scheckar, ScheckarColumns, true);

        // The types the checks use, by the register's rule, against the types there are.
        std::set<int> used, known;
        if (scheck.paradox) {
            for (const auto &row : scheck.rows)
                used.insert(row[5].kind == Cell::Int ? typeShown(row[5].i) : 1);
        } else if (scheck.present) {
            bool ok = false;
            // A check without type reads as 0 and shows type 1.
            for (int n : numbersOf(scheck.path, "SELECT COALESCE(Scheck_art, 0) FROM Scheck", &ok))
                used.insert(typeShown(n));
            if (!ok)
                typesKnown = false;
        }
        if (scheckar.paradox) {
            for (const auto &row : scheckar.rows)
                known.insert(static_cast<int>(row[0].i));
        } else if (scheckar.present) {
            bool ok = false;
            known = numbersOf(scheckar.path, "SELECT Scheck_art FROM Scheckar", &ok);
            if (!ok)
                typesKnown = false;
        }
        if (scheck.paradox && scheck.rows.empty())
            used.clear();
        for (int n : used) {
            if (!known.count(n))
                result.missingTypes << n;
        }
    } catch (const Exception &error) {
        throw failed(error.message(), unchanged);
    }
    result.scheck = scheck.report;
    result.scheckar = scheckar.report;
    result.scheck.fileName = QFileInfo(scheck.path).fileName();
    result.scheckar.fileName = QFileInfo(scheckar.path).fileName();
    if (result.scheck.fileName.isEmpty())
        result.scheck.fileName = ScheckFileName();
    if (result.scheckar.fileName.isEmpty())
        result.scheckar.fileName = ScheckarFileName();
    result.scheck.present = scheck.present;
    result.scheckar.present = scheckar.present;

    Undo undo;
    undo.directory = directory;
    undo.backupFolder = backupFolder;
    try {
        // 1. The backup: every file of both tables, each compared with its original.
        if (QFileInfo::exists(backupFolder))
            throw EInOutError(QStringLiteral("Das Verzeichnis '%1' ist schon da.").arg(backupFolder));
        if (!QDir().mkdir(backupFolder))
            throw EInOutError(QStringLiteral("Das Verzeichnis '%1' kann nicht angelegt werden: %2.")
                                  .arg(backupFolder, FileErrorReason(errno)));
        undo.backupCreated = true;
        QStringList files = tableFiles(directory, QStringLiteral("SCHECK")) + tableFiles(directory, QStringLiteral("SCHECKAR"));
        for (const QString &name : std::as_const(files)) {
            const QString source = JoinPath(directory, name);
            const QString target = JoinPath(backupFolder, name);
            const QByteArray bytes = ReadTableFile(source);
            undo.backupFiles << target;
            WriteNewFile(target, bytes);
            if (ReadTableFile(target) != bytes)
                throw EInOutError(QStringLiteral("Die Sicherung '%1' weicht vom Original ab.").arg(target));
            result.backedUp << name;
        }
        SyncDirectory(backupFolder);
        SyncDirectory(directory);
        step(ConversionStep::BackupMade);

        // 2. The new tables, both in one transaction, each in a temporary
        // file that is gone again on any failure.
        std::unique_ptr<TTemporaryBeside> scheckBuilding, scheckarBuilding;
        if (scheck.paradox)
            scheckBuilding = std::make_unique<TTemporaryBeside>(scheck.path, BuildingInfix);
        if (scheckar.paradox)
            scheckarBuilding = std::make_unique<TTemporaryBeside>(scheckar.path, BuildingInfix);
        const QString scheckTemp = scheckBuilding ? scheckBuilding->path() : QString();
        const QString scheckarTemp = scheckarBuilding ? scheckarBuilding->path() : QString();
        {
            const QString first = scheck.paradox ? scheckTemp : scheckarTemp;
            const QString firstName = scheck.paradox ? scheck.path : scheckar.path;
            Db db(first);
            db.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", firstName);
            if (scheck.paradox && scheckar.paradox) {
                Stmt attach;
                int rc = sqlite3_prepare_v2(db.handle(), "ATTACH DATABASE ?1 AS ar", -1, &attach.s, nullptr);
                const QByteArray path = QFile::encodeName(scheckarTemp);
                if (rc == SQLITE_OK)
                    rc = sqlite3_bind_text(attach.s, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
                if (rc == SQLITE_OK)
                    rc = sqlite3_step(attach.s);
                if (rc != SQLITE_DONE)
                    db.fail(rc, scheckar.path);
                db.exec("PRAGMA ar.journal_mode=DELETE; PRAGMA ar.synchronous=FULL;", scheckar.path);
            }
            const QByteArray arSchema = scheck.paradox ? "ar" : "main";
            db.exec("BEGIN IMMEDIATE", firstName);
            if (scheck.paradox) {
                db.exec(QByteArray(ScheckDdl).replace("%1", "main."), scheck.path);
                insertRows(db, "main", "Scheck", ScheckColumns, scheck.rows, scheck.path);
            }
            if (scheckar.paradox) {
                db.exec(QByteArray(ScheckarDdl).replace("%1", arSchema + "."), scheckar.path);
                insertRows(db, arSchema, "Scheckar", ScheckarColumns, scheckar.rows, scheckar.path);
                // Numbers are never reused: the counter stands above the highest
                // number and above the old table's own counter.
                db.exec("INSERT INTO " + arSchema + ".sqlite_sequence (name, seq) SELECT 'Scheckar', 0 WHERE NOT EXISTS "
                            "(SELECT 1 FROM " + arSchema + ".sqlite_sequence WHERE name = 'Scheckar')",
                        scheckar.path);
                db.exec("UPDATE " + arSchema + ".sqlite_sequence SET seq = MAX(seq, "
                            + QByteArray::number(scheckar.autoIncrementFloor) + ") WHERE name = 'Scheckar'",
                        scheckar.path);
            }
            db.exec("COMMIT", firstName);
        }
        step(ConversionStep::TablesBuilt);

        // 3. The report, beside the old files.
        result.report = reportText(result, directory, CurrentDateTime(), typesKnown);
        const QString reportFile = JoinPath(backupFolder, ConversionReportFileName());
        undo.backupFiles << reportFile;
        WriteNewFile(reportFile, result.report.toUtf8());
        step(ConversionStep::ReportWritten);

        // 4. Into place, with the access rights of the old files: the type
        // table first, then the checks.
        bool first = true;
        for (const auto &[building, original] :
             {std::pair{scheckarBuilding.get(), &scheckar}, std::pair{scheckBuilding.get(), &scheck}}) {
            if (!building)
                continue;
            if (!first)
                step(ConversionStep::FirstRenamed);
            building->ReplaceTarget();
            undo.replaced.emplace_back(original->path, &original->file.bytes);
            first = false;
        }
        SyncDirectory(directory);
        step(ConversionStep::BothRenamed);

        // 5. The engine must read what was written.
        if (scheckar.paradox)
            checkOpens(directory, QFileInfo(scheckar.path).fileName(), scheckar.report.rowsWritten);
        if (scheck.paradox)
            checkOpens(directory, QFileInfo(scheck.path).fileName(), scheck.report.rowsWritten);
    } catch (const Exception &error) {
        const QString left = undo.run();
        if (left.isEmpty())
            throw failed(error.message(), unchanged);
        throw failed(error.message(), QStringLiteral("Die alten Dateien konnten nicht alle zurückgelegt werden (%1); "
                                                     "sie liegen in '%2'.")
                                          .arg(left, backupFolder));
    }

    // The old indexes and blob files belong to tables that are gone from
    // here; their copies are in the backup.
    for (const Prepared *p : {&scheck, &scheckar}) {
        if (!p->paradox)
            continue;
        const QString base = QFileInfo(p->path).completeBaseName().toUpper();
        for (const QString &name : tableFiles(directory, base)) {
            if (name.compare(QFileInfo(p->path).fileName(), Qt::CaseInsensitive) != 0)
                QFile::remove(JoinPath(directory, name));
        }
    }
    return result;
}
