// SPDX-License-Identifier: GPL-3.0-or-later
// The one libpq connection that all datasets of the program share per
// checkbook on a PostgreSQL server: it connects with a bounded wait and
// German messages for every way a connection fails, asks for a password
// through the seam of tables/serverlocation.h,
// runs statements prepared from fixed texts with bound parameters, notices
// the commits of other programs through LISTEN/NOTIFY without a round trip,
// and connects again on the next action after the connection was lost.
// Internal to the table engine.
#pragma once

#include "tables/dberrors.h"
#include "tables/fields.h"
#include "tables/record.h"
#include "tables/serverlocation.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

// How long a connection attempt may take when the text sets no connect_timeout.
constexpr int DefaultConnectTimeoutSeconds = 5;
// How long a statement waits for a lock that another program holds.
constexpr int ServerLockTimeoutMilliseconds = 3000;

// --- Results and parameters ---------------------------------------------------

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result *result);
    PgResult(PgResult &&other) noexcept;
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
    ~PgResult();

    pg_result *get() const { return m_result; }
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    const char *text(int row, int column) const;
    int length(int row, int column) const;
    QString string(int row, int column) const;
    qint64 integer(int row, int column) const;
    // The number of rows an INSERT, UPDATE, DELETE or COPY affected.
    qint64 affected() const;

private:
    pg_result *m_result = nullptr;
};

// Parameter values in libpq's text form; an empty value of the record is NULL.
class PgParams {
public:
    void addNull();
    void addText(const QByteArray &text);
    void addInteger(qint64 value);
    // A record's value, written as the column's type stores it: dates as
    // 'YYYY-MM-DD', amounts and numbers in C notation, the empty text as NULL.
    void addValue(const TValue &value, TFieldType type);

    int count() const { return static_cast<int>(m_values.size()); }
    std::vector<const char *> pointers() const;

private:
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
};

// The value of a column in libpq's text form as the record holds it.
TValue ValueFromServerText(const char *text, int length, TFieldType type);
// A record's value in libpq's text form; false for the empty value.
bool ServerTextOfValue(const TValue &value, TFieldType type, QByteArray &text);

// --- The connection -----------------------------------------------------------

// What the connection was doing when it failed; it picks the message.
enum class PgAction { Read, Write, Create, Query };

class PgConnection {
public:
    // The connection of the program to location (a connection text),
    // connected; one per text, shared while anyone holds it. Fails with the
    // German message of ServerLocationProblem or of the failed connection.
    static std::shared_ptr<PgConnection> ForLocation(const QString &location);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // The text as displayed (no password), the server as "host:port" (or
    // the socket directory), the database and the role.
    QString displayLocation() const;
    QString serverName() const { return m_server; }
    QString databaseName() const { return m_database; }
    QString userName() const { return m_user; }

    // Runs one statement, prepared once per text on this connection, with
    // its parameters. Outside a transaction each statement is a transaction
    // of its own. A read that finds the connection lost connects again and
    // tries once more; a write does not (it may have been committed): it
    // fails with the message of the lost connection, and the next action
    // connects again. Every failure raises the German message.
    PgResult exec(const QByteArray &sql, const PgParams &params, PgAction action);
    PgResult exec(const QByteArray &sql, PgAction action) { return exec(sql, PgParams(), action); }
    // Prepares sql (once per text) without running it, so that a text that
    // does not run fails here.
    void prepare(const QByteArray &sql, int parameters, PgAction action);
    // Runs statements without parameters and without preparing them (the
    // definitions of tables); raises the German message.
    void run(const QByteArray &sql, PgAction action);
    // Feeds data (COPY's text format) into a "COPY ... FROM STDIN"
    // statement; returns the rows the server took.
    qint64 copyIn(const QByteArray &copySql, const QByteArray &data, PgAction action);

    // One transaction: rolled back when it goes without commit().
    class Transaction {
    public:
        explicit Transaction(PgConnection &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        PgConnection &m_db;
        bool m_done = false;
    };

    // How often the table may have changed as far as this program knows:
    // every notice of another session's commit that touched it, every
    // commit of this program's own (noteCommit), and every new connection
    // (notices may have been missed meanwhile) count. Reads what has
    // arrived on the socket without waiting and without a round trip.
    qint64 changeCount(const QString &table);
    // The same without reading the socket (before a statement, which reads it anyway).
    qint64 knownChangeCount(const QString &table) const;
    void noteCommit(const QString &table);
    // The socket on which the notices arrive, for the program to wake up
    // when it speaks; -1 while there is no connection.
    int socket() const;

    // Whether the connection stands (without asking the server).
    bool connected() const { return !connectionLost(); }

    // The German messages the connection raises.
    EDBEngineError lostConnectionError(PgAction action) const;
    EDBEngineError serverError(pg_result *result, PgAction action) const;

private:
    explicit PgConnection(QString location);
    void connect();
    void ensureConnected();
    void pollChanges();
    void drainNotifications();
    void setUp();
    QByteArray prepared(const QByteArray &sql, int parameters, PgAction action);
    bool connectionLost() const;

    QString m_location;         // normalised, as libpq gets it
    bool m_textSetsTimeout = false;
    pg_conn *m_conn = nullptr;
    bool m_everConnected = false;
    bool m_busy = false;        // inside a call into libpq that may run the event loop
    bool m_inTransaction = false;
    int m_backendPid = 0;
    QString m_server;
    QString m_database;
    QString m_user;
    QHash<QByteArray, QByteArray> m_statements; // text -> name of the prepared statement
    int m_statementCount = 0;
    QHash<QString, qint64> m_changes;
    qint64 m_connections = 0;
};
