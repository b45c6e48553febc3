// SPDX-License-Identifier: GPL-3.0-or-later
// One SQLite connection of the engine, opened the one way every table file
// is opened (rollback journal, synchronous=FULL, busy timeout, no
// double-quoted string literals, defensive, untrusted schema), with the
// prepared statements, transactions and German error messages around it.
// Internal to the table engine.
#pragma once

#include "tables/dberrors.h"
#include "tables/engine.h"
#include "tables/fields.h"
#include "tables/record.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>
#include <sys/types.h>

#include <memory>

// What the engine was doing when SQLite failed; it picks the message.
enum class EngineAction { Open, Read, Write, Create, Query };

// The engine's message for a failed SQLite call on file (a path; empty for
// a query over several files).
EDBEngineError EngineError(int code, sqlite3 *db, const QString &file, EngineAction action, int sysErrno = 0);

// A prepared statement; finalised when it goes.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    SqliteStatement(SqliteStatement &&other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteConnection {
public:
    // Opens an existing table file for reading and writing (read-only when
    // the file is). Never creates it. Checks that it is a database and not
    // shorter than its header says.
    static std::unique_ptr<SqliteConnection> OpenFile(const QString &path);
    // Creates (or opens) a file for building a new table.
    static std::unique_ptr<SqliteConnection> CreateFile(const QString &path);
    // A connection without a file of its own, for queries; the table files
    // are attached read-only.
    static std::unique_ptr<SqliteConnection> OpenForQueries();
    ~SqliteConnection();

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    SqliteStatement prepare(const QByteArray &sql, EngineAction action, bool persistent = false);
    // Runs statements without results; raises the engine's message.
    void exec(const char *sql, EngineAction action);
    [[noreturn]] void fail(int code, EngineAction action, const QString &file = QString());

    // A write transaction (BEGIN IMMEDIATE ... COMMIT); rolled back when it
    // goes without commit(). A failure of BEGIN or COMMIT raises through
    // onFailure when given (it must raise), else the engine's message.
    class Transaction {
    public:
        using Failure = void (*)(SqliteConnection &db, int code);
        explicit Transaction(SqliteConnection &db, Failure onFailure = nullptr);
        ~Transaction();
        void commit();

    private:
        SqliteConnection &m_db;
        Failure m_onFailure;
        bool m_done = false;
    };

    // Attaches a table file read-only under schema name; raises the
    // engine's message when it is not a readable database.
    void attach(const QString &file, const QString &schema);
    // PRAGMA data_version of one schema ("main" or an attached one); a
    // failure names file (this connection's own file when empty).
    qint64 dataVersion(const QString &schema, const QString &file = QString());

    // Whether the file at path is still the one this connection opened (or
    // attached under schema): a file renamed into its place is another one.
    static bool SameFile(const QString &file, dev_t dev, ino_t ino);
    static bool FileIdentity(const QString &file, dev_t &dev, ino_t &ino);
    bool fileReplaced() const;

    // The page cache of a connection's table file (or of an attached one).
    static constexpr int CacheKiB = 8192;
    // The page cache of a table file attached for queries.
    static constexpr int QueryCacheKiB = 2048;
    void SizeThePageCache(const QString &schema, int kib = CacheKiB);

private:
    SqliteConnection(sqlite3 *db, QString path);
    void configure(bool forQueries);
    void attachFile(const QString &file, const QString &schema);
    void checkDatabase();
    void rememberFile();

    sqlite3 *m_db;
    QString m_path;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

// Gives a query connection a SUM that cannot overflow: integers are summed
// as integers while they fit and as floating point from there on, where
// SQLite's own SUM stops with "integer overflow". Every other rule of SUM
// holds (no rows or only empty values: empty; texts count as numbers).
void RegisterSafeSum(sqlite3 *db);
// Gives a query connection a lower() for every letter, umlauts included, as
// a server's lower() is; SQLite's own changes only A to Z.
void RegisterUnicodeLower(sqlite3 *db);

// Quotes an SQL identifier when it needs it (not a plain word, or a keyword).
QString QuoteIdent(const QString &name);

// The field type that an SQL declared type stands for, and its size
// (VARCHAR(60) is a text of 60 characters).
TFieldType FieldTypeFromDecl(const QString &decl, int &size);

// Values between SQLite and the engine's records, by field type.
TValue ReadColumn(sqlite3_stmt *stmt, int column, TFieldType type);
void BindValue(sqlite3_stmt *stmt, int parameter, const TValue &value, TFieldType type);

