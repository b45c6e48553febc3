// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite connections of the table engine: how a table file is opened and
// checked, how statements, transactions and values pass, and which German
// message a failure of SQLite gives.
#include "tables/sqliteconnection.h"

#include "tables/compensatedsum.h"

#include "tables/engine.h"

#include "base/fileio.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

int g_busyTimeout = 5000;

// Before SQLite's first use: no statistics of its memory, whose one mutex
// the sums of a thread of their own and the reads of the main thread would
// otherwise take turns on for every allocation.
const int g_configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return 0;
}();

bool statFile(const QString &file, dev_t &dev, ino_t &ino)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

bool isAccessErrno(int err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}

QString directoryOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

} // namespace

void SetBusyTimeout(int milliseconds)
{
    g_busyTimeout = milliseconds;
}

int BusyTimeout()
{
    return g_busyTimeout;
}

EDBEngineError EngineError(int code, sqlite3 *db, const QString &file, EngineAction action, int sysErrno)
{
    const int primary = code & 0xff;
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    const int err = sysErrno ? sysErrno : (db ? sqlite3_system_errno(db) : 0);
    const bool writing = action == EngineAction::Write || action == EngineAction::Create;
    QString text;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("Die Datei '%1' ist von einem anderen Programm gesperrt.").arg(file);
        break;
    case SQLITE_NOTADB:
        text = QStringLiteral("Die Datei '%1' ist keine Tabelle: sie ist keine SQLite-Datenbank.").arg(file);
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("Die Datei '%1' ist beschädigt.").arg(file);
        break;
    case SQLITE_FULL:
        text = DbMessages::DiskFull().arg(file);
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        if (code == SQLITE_READONLY_DIRECTORY)
            text = DbMessages::NoWriteAccessToDirectory()
                       .arg(file, directoryOf(file));
        else
            text = DbMessages::NoWriteAccess().arg(file);
        break;
    case SQLITE_CANTOPEN:
        if (writing && (isAccessErrno(err) || !QFileInfo(directoryOf(file)).isWritable()))
            text = DbMessages::NoWriteAccessToDirectory()
                       .arg(file, directoryOf(file));
        else if (!QFileInfo::exists(file))
            text = DbMessages::FileMissing().arg(file);
        else
            text = QStringLiteral("Die Datei '%1' kann nicht geöffnet werden.").arg(file);
        break;
    case SQLITE_IOERR:
        // EFBIG: the file size limit, which the program meets as a full disk.
        if (err == ENOSPC || err == EFBIG || err == EDQUOT)
            text = DbMessages::DiskFull().arg(file);
        else if (isAccessErrno(err))
            text = DbMessages::NoWriteAccess().arg(file);
        else
            text = QStringLiteral("Ein- oder Ausgabefehler bei der Datei '%1'.").arg(file);
        break;
    case SQLITE_CONSTRAINT:
        text = QStringLiteral("Schlüsselverletzung in der Datei '%1'.").arg(file);
        break;
    case SQLITE_ERROR:
        if (action == EngineAction::Query) {
            text = QStringLiteral("Die SQL-Anweisung kann nicht ausgeführt werden: %1").arg(detail);
            break;
        }
        [[fallthrough]];
    default:
        text = QStringLiteral("Fehler bei der Datei '%1': %2").arg(file, detail);
        break;
    }
    return EDBEngineError(text, code);
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteConnection::SqliteConnection(sqlite3 *db, QString path)
    : m_db(db), m_path(std::move(path))
{
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(m_db);
}

namespace {

// SQLite would open a FIFO and wait for ever for its first page, and read a
// device as long as it gives bytes: a table file must be a regular file.
void requireRegularFile(const QString &path)
{
    if (KindOfFile(path) == FileKind::Other)
        throw EDBEngineError(NotARegularFileMessage(path), SQLITE_CANTOPEN);
}

} // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::OpenFile(const QString &path)
{
    requireRegularFile(path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteConnection> conn(new SqliteConnection(db, path));
    if (rc != SQLITE_OK)
        conn->fail(rc, EngineAction::Open);
    conn->configure(false);
    conn->checkDatabase();
    conn->rememberFile();
    return conn;
}

std::unique_ptr<SqliteConnection> SqliteConnection::CreateFile(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteConnection> conn(new SqliteConnection(db, path));
    if (rc != SQLITE_OK)
        conn->fail(rc, EngineAction::Create);
    conn->configure(false);
    conn->rememberFile();
    return conn;
}

std::unique_ptr<SqliteConnection> SqliteConnection::OpenForQueries()
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                   nullptr);
    std::unique_ptr<SqliteConnection> conn(new SqliteConnection(db, QString()));
    if (rc != SQLITE_OK)
        conn->fail(rc, EngineAction::Query);
    conn->configure(true);
    return conn;
}

void SqliteConnection::configure(bool forQueries)
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, g_busyTimeout);
    // Our SQL texts write text constants in single quotes; a double-quoted
    // word is always a name.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
    // Checkbooks come from anywhere: their schema may not run functions of
    // ours or be rewritten by SQL.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int *>(nullptr));
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int *>(nullptr));
    if (!forQueries) {
        SqliteStatement mode = prepare("PRAGMA journal_mode=DELETE", EngineAction::Open);
        const int rc = sqlite3_step(mode.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(rc, EngineAction::Open);
#ifdef TALVERO_NO_SYNC
        // The fuzz build: its table files live in memory and are thrown
        // away, so waiting for the disk would only slow it down.
        exec("PRAGMA synchronous=OFF", EngineAction::Open);
#else
        exec("PRAGMA synchronous=FULL", EngineAction::Open);
#endif
        SizeThePageCache(QStringLiteral("main"));
    } else {
        RegisterSafeSum(m_db);
        RegisterUnicodeLower(m_db);
    }
}

void SqliteConnection::SizeThePageCache(const QString &schema, int kib)
{
    // A page cache of some megabytes, read through the kernel's. Not mapped
    // into memory: measured at a million checks, a mapped file raised the
    // peak memory of a start from 86 to 180 MB (every page that the count,
    // the order or a sum touches counts as the program's own) and made the
    // start no faster, since the order and the open balance are read on
    // threads of their own.
    const QByteArray pragma = "PRAGMA " + QuoteIdent(schema).toUtf8() + ".cache_size=-" + QByteArray::number(kib);
    exec(pragma.constData(), EngineAction::Open);
}

void SqliteConnection::checkDatabase()
{
    // Reading the schema finds a file that is no database; the page count of
    // the header against the file's size finds one that was cut short.
    SqliteStatement pages = prepare("SELECT (SELECT count(*) FROM sqlite_schema), "
                                    "(SELECT page_count FROM pragma_page_count()), "
                                    "(SELECT page_size FROM pragma_page_size())",
                                    EngineAction::Open);
    const int rc = sqlite3_step(pages.get());
    if (rc != SQLITE_ROW)
        fail(rc, EngineAction::Open);
    const qint64 expected = sqlite3_column_int64(pages.get(), 1) * sqlite3_column_int64(pages.get(), 2);
    const qint64 size = QFileInfo(m_path).size();
    if (expected > size)
        throw EDBEngineError(QStringLiteral("Die Datei '%1' ist beschädigt: sie ist kürzer als ihr Inhalt "
                                            "(%2 statt %3 Bytes).")
                                 .arg(m_path)
                                 .arg(size)
                                 .arg(expected),
                             SQLITE_CORRUPT);
}

void SqliteConnection::rememberFile()
{
    statFile(m_path, m_dev, m_ino);
}

bool SqliteConnection::SameFile(const QString &file, dev_t dev, ino_t ino)
{
    dev_t d = 0;
    ino_t i = 0;
    return statFile(file, d, i) && d == dev && i == ino;
}

bool SqliteConnection::FileIdentity(const QString &file, dev_t &dev, ino_t &ino)
{
    return statFile(file, dev, ino);
}

bool SqliteConnection::fileReplaced() const
{
    return !m_path.isEmpty() && !SameFile(m_path, m_dev, m_ino);
}

SqliteStatement SqliteConnection::prepare(const QByteArray &sql, EngineAction action, bool persistent)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.constData(), static_cast<int>(sql.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc, action);
    }
    return SqliteStatement(stmt);
}

void SqliteConnection::exec(const char *sql, EngineAction action)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, action);
}

void SqliteConnection::fail(int code, EngineAction action, const QString &file)
{
    throw EngineError(code, m_db, file.isEmpty() ? m_path : file, action);
}

SqliteConnection::Transaction::Transaction(SqliteConnection &db, Failure onFailure)
    : m_db(db), m_onFailure(onFailure)
{
    const int rc = sqlite3_exec(m_db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (m_onFailure)
            m_onFailure(m_db, rc);
        m_db.fail(rc, EngineAction::Write);
    }
}

SqliteConnection::Transaction::~Transaction()
{
    if (!m_done && !sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::Transaction::commit()
{
    const int rc = sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (m_onFailure)
            m_onFailure(m_db, rc);
        m_db.fail(rc, EngineAction::Write);
    }
    m_done = true;
}

void SqliteConnection::attach(const QString &file, const QString &schema)
{
    attachFile(file, schema);
    // A query reads its tables in one pass (a sum, a sort) far more often
    // than it comes back to a page: SQLite's own small cache, which reuses
    // its pages, is faster than a large one that takes fresh memory for each
    // (measured: the open balance at 100,000 checks in 11 ms with 1 or
    // 2 MiB against 20 ms with 8 MiB, and run at every move as fast as
    // SQLite alone with 2 MiB).
    SizeThePageCache(schema, QueryCacheKiB);
}

void SqliteConnection::attachFile(const QString &file, const QString &schema)
{
    requireRegularFile(file);
    // Read-only, and as a URI so that a missing file is never created.
    const QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"))
        + QStringLiteral("?mode=ro");
    SqliteStatement stmt = prepare("ATTACH DATABASE ?1 AS ?2", EngineAction::Open);
    const QByteArray uriUtf8 = uri.toUtf8();
    const QByteArray schemaUtf8 = schema.toUtf8();
    sqlite3_bind_text(stmt.get(), 1, uriUtf8.constData(), static_cast<int>(uriUtf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, schemaUtf8.constData(), static_cast<int>(schemaUtf8.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE)
        fail(rc, EngineAction::Open, file);
    stmt = prepare(QByteArray("SELECT count(*) FROM ") + QuoteIdent(schema).toUtf8() + ".sqlite_schema",
                   EngineAction::Open);
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        const EDBEngineError error = EngineError(rc, m_db, file, EngineAction::Open);
        stmt = SqliteStatement();
        SqliteStatement detach = prepare("DETACH DATABASE ?1", EngineAction::Open);
        sqlite3_bind_text(detach.get(), 1, schemaUtf8.constData(), static_cast<int>(schemaUtf8.size()),
                          SQLITE_TRANSIENT);
        sqlite3_step(detach.get());
        throw error;
    }
}

qint64 SqliteConnection::dataVersion(const QString &schema, const QString &file)
{
    SqliteStatement stmt = prepare(QByteArray("PRAGMA ") + QuoteIdent(schema).toUtf8() + ".data_version",
                                   EngineAction::Query);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW)
        fail(rc, EngineAction::Query, file);
    return sqlite3_column_int64(stmt.get(), 0);
}

namespace {

// Kept in SQLite's aggregate context, which is aligned for a double only.
struct SafeSum {
    qint64 integer = 0;
    TCompensatedSum real;
    bool approximate = false; // a value was no integer, or the integers overflowed
    bool any = false;
};

void addReal(SafeSum &sum, double value)
{
    sum.real.add(value);
}

void safeSumStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *sum = static_cast<SafeSum *>(sqlite3_aggregate_context(context, sizeof(SafeSum)));
    if (!sum)
        return;
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type == SQLITE_NULL)
        return;
    sum->any = true;
    if (type == SQLITE_INTEGER && !sum->approximate) {
        qint64 result = 0;
        if (!__builtin_add_overflow(sum->integer, sqlite3_value_int64(argv[0]), &result)) {
            sum->integer = result;
            return;
        }
    }
    if (!sum->approximate) {
        sum->approximate = true;
        addReal(*sum, static_cast<double>(sum->integer));
    }
    addReal(*sum, type == SQLITE_INTEGER ? static_cast<double>(sqlite3_value_int64(argv[0]))
                                         : sqlite3_value_double(argv[0]));
}

void safeSumFinal(sqlite3_context *context)
{
    auto *sum = static_cast<SafeSum *>(sqlite3_aggregate_context(context, 0));
    if (!sum || !sum->any)
        sqlite3_result_null(context);
    else if (sum->approximate)
        sqlite3_result_double(context, sum->real.value());
    else
        sqlite3_result_int64(context, sum->integer);
}

} // namespace

void RegisterSafeSum(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, nullptr,
                               safeSumStep, safeSumFinal, nullptr);
}

namespace {

void unicodeLower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray lowered = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toLower().toUtf8();
    sqlite3_result_text(context, lowered.constData(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
}

} // namespace

void RegisterUnicodeLower(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               unicodeLower, nullptr, nullptr, nullptr);
}

QString QuoteIdent(const QString &name)
{
    bool plain = !name.isEmpty() && (name.at(0).isLetter() || name.at(0) == u'_');
    for (QChar c : name)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
    if (plain) {
        const QByteArray utf8 = name.toUtf8();
        plain = !sqlite3_keyword_check(utf8.constData(), static_cast<int>(utf8.size()));
    }
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The field type that an SQL declared type stands for, and its size.
TFieldType FieldTypeFromDecl(const QString &decl, int &size)
{
    const QString t = decl.trimmed().toUpper();
    size = 0;
    const qsizetype open = t.indexOf(u'(');
    const QString base = (open < 0 ? t : t.left(open)).trimmed();
    if (open >= 0) {
        const qsizetype close = t.indexOf(u')', open);
        size = t.mid(open + 1, close - open - 1).section(u',', 0, 0).trimmed().toInt();
    }
    if (base == u"DATE")
        return TFieldType::ftDate;
    if (base == u"SMALLINT")
        return TFieldType::ftSmallint;
    if (base.contains(u"INT"))
        return TFieldType::ftInteger;
    if (base == u"CURRENCY" || base == u"MONEY")
        return TFieldType::ftCurrency;
    if (base.contains(u"REAL") || base.contains(u"FLOA") || base.contains(u"DOUB") || base == u"NUMERIC"
        || base == u"DECIMAL")
        return TFieldType::ftFloat;
    if (size <= 0)
        size = 255;
    return TFieldType::ftString;
}

bool ParseIsoDate(const char *text, int length, double &day)
{
    if (length != 10 || text[4] != '-' || text[7] != '-')
        return false;
    auto digits = [text](int from, int count, int &out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    return digits(0, 4, y) && digits(5, 2, m) && digits(8, 2, d) && TryEncodeDate(y, m, d, day);
}

QByteArray IsoDateText(double day)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return QByteArray(buffer);
}

TValue ReadColumn(sqlite3_stmt *stmt, int column, TFieldType type)
{
    const int kind = sqlite3_column_type(stmt, column);
    if (kind == SQLITE_NULL)
        return std::monostate();
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        if (kind == SQLITE_FLOAT) {
            // A number beyond 64 bits stays what it is, for the field to refuse.
            const double d = sqlite3_column_double(stmt, column);
            if (!(std::fabs(d) < 9.0e18))
                return d;
            return static_cast<qint64>(std::llround(d));
        }
        return static_cast<qint64>(sqlite3_column_int64(stmt, column));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return sqlite3_column_double(stmt, column);
    case TFieldType::ftDate: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int length = sqlite3_column_bytes(stmt, column);
        double day = 0;
        if (ParseIsoDate(text, length, day))
            return day;
        // Kept as it stands; a table written by another program.
        return QString::fromUtf8(text, length);
    }
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        break;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const int length = sqlite3_column_bytes(stmt, column);
    // An empty text and no text are one and the same to the program.
    if (length == 0)
        return std::monostate();
    return QString::fromUtf8(text, length);
}

void BindValue(sqlite3_stmt *stmt, int parameter, const TValue &value, TFieldType type)
{
    if (const auto *i = std::get_if<qint64>(&value)) {
        if (type == TFieldType::ftDate) {
            const QByteArray text = IsoDateText(static_cast<double>(*i));
            sqlite3_bind_text(stmt, parameter, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, parameter, *i);
        }
    } else if (const auto *d = std::get_if<double>(&value)) {
        if (type == TFieldType::ftDate) {
            const QByteArray text = IsoDateText(*d);
            sqlite3_bind_text(stmt, parameter, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_double(stmt, parameter, *d);
        }
    } else if (const auto *s = std::get_if<QString>(&value)) {
        if (s->isEmpty()) {
            sqlite3_bind_null(stmt, parameter);
        } else {
            const QByteArray text = s->toUtf8();
            sqlite3_bind_text(stmt, parameter, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    } else {
        sqlite3_bind_null(stmt, parameter);
    }
}
