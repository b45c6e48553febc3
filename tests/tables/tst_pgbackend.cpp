// SPDX-License-Identifier: GPL-3.0-or-later
// The server backend through the engine's seam, against a private
// PostgreSQL server: connection texts and the ways a connection fails, the
// layout, the order (as SQLite orders), reading and writing by identity and
// version, two connections interleaving their writes, the notices of other
// programs' commits, locks, a role that may only read, passwords, a lost
// connection and a server restarted during a write, the program's SQL
// dialect, and creating and copying tables.
#include "tables/dberrors.h"
#include "tables/pgbackend.h"
#include "tables/rowfilter.h"
#include "tables/serverlocation.h"

#include "dates/datetime.h"
#include "dates/regional.h"
#include "store/checkbookfiles.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/privatepostgres.h"
#include "support/servercheckbook.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace testsupport;

namespace {

enum Col { Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, ScheckArt, Buchdatum, Konto };

TValue day(int y, int m, int d)
{
    return DateToValue(QDate(y, m, d));
}

std::unique_ptr<TRecord> check(TValue date, TValue number, TValue purpose, TValue amount)
{
    auto r = std::make_unique<TRecord>();
    r->Values = {date, number, purpose, QStringLiteral("Nein"), amount, qint64(1), TValue(), TValue()};
    return r;
}

std::unique_ptr<TRecord> type(TValue number, const QString &name)
{
    auto r = std::make_unique<TRecord>();
    r->Values = {number, name};
    return r;
}

// Fetches one row; null when it is not stored.
std::unique_ptr<TRecord> fetchOne(TTableBackend &b, qint64 id)
{
    std::vector<std::unique_ptr<TRecord>> records;
    b.Fetch(&id, 1, records);
    return records.empty() ? nullptr : std::move(records.front());
}

QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// A port on 127.0.0.1 where a socket listens but never answers.
class SilentPort {
public:
    SilentPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_fd, 8) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

class TestPgBackend : public QObject {
    Q_OBJECT

private:
    PrivatePostgres m_server;
    QTemporaryDir m_files;

    QString uri(const QString &parameters = QString()) const { return m_server.uri(QStringLiteral("scheckbuch"), PrivatePostgres::superuser(), parameters); }
    // The same server through a connection of its own (another program).
    QString otherUri() const { return uri(QStringLiteral("application_name=other")); }
    QString passfile(const QString &name) const { return m_files.filePath(name); }

    void writePassfile(const QString &name, const QString &user, const QString &password)
    {
        const QString path = passfile(name);
        writeFile(path, QStringLiteral("*:*:*:%1:%2\n").arg(user, password).toUtf8());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Both tables anew: the three default types, the checks given.
    void freshCheckbook(const std::vector<std::unique_ptr<TRecord>> &checks = {}) { makeServerCheckbook(uri(), checks); }

    std::vector<std::unique_ptr<TRecord>> threeChecks()
    {
        std::vector<std::unique_ptr<TRecord>> c;
        c.push_back(check(day(2024, 3, 1), qint64(1001), QStringLiteral("Miete"), 750.0));
        c.push_back(check(day(2024, 3, 2), qint64(1002), QStringLiteral("Strom"), 61.5));
        c.push_back(check(day(2024, 3, 3), qint64(1003), QStringLiteral("Wasser"), 20.25));
        return c;
    }

    QString serverRows(const QString &query) { return m_server.value(query); }

    // Another program holds a lock on the check table for a while (psql in
    // a transaction); returns once the lock is granted.
    void holdCheckLock(QProcess &holder, int seconds)
    {
        holder.setProcessEnvironment(PrivatePostgres::cleanEnvironment());
        holder.start(PrivatePostgres::binDir() + QStringLiteral("/psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), m_server.socketDir(),
                      QStringLiteral("-p"), QString::number(m_server.port()), QStringLiteral("-U"),
                      PrivatePostgres::superuser(), QStringLiteral("-d"), QStringLiteral("scheckbuch"),
                      QStringLiteral("-c"),
                      QStringLiteral("BEGIN; LOCK TABLE scheck IN EXCLUSIVE MODE; SELECT pg_sleep(%1); COMMIT;")
                          .arg(seconds)});
        QTRY_COMPARE_WITH_TIMEOUT(serverRows(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON "
                                                            "c.oid = l.relation WHERE c.relname = 'scheck' AND "
                                                            "l.mode = 'ExclusiveLock' AND l.granted")),
                                  QStringLiteral("1"), 5000);
    }

private slots:
    void initTestCase()
    {
        for (const QString &key : QProcessEnvironment::systemEnvironment().keys()) {
            if (key.startsWith(QStringLiteral("PG")))
                qunsetenv(key.toUtf8().constData());
        }
        QVERIFY(m_files.isValid());
        // No ~/.pgpass or service file of the machine's takes part.
        qputenv("PGPASSFILE", QFile::encodeName(passfile(QStringLiteral("none"))));
        qputenv("PGSERVICEFILE", QFile::encodeName(m_files.filePath(QStringLiteral("pg_service.conf"))));
        const QString reason = PrivatePostgres::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(m_server.start(&why, {true, true, false}), qPrintable(why));
        QString out;
        QVERIFY2(m_server.sql(QStringLiteral(
                                  "CREATE ROLE writer LOGIN PASSWORD 'geheim';\n"
                                  "CREATE ROLE reader LOGIN PASSWORD 'lesen';\n"
                                  "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO reader;\n"
                                  "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE "
                                  "ON TABLES TO writer;\n"
                                  "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE ON SEQUENCES TO writer;\n"),
                              &out),
                 qPrintable(out));
    }

    void cleanup()
    {
        SetServerPasswordPrompt({});
        ForgetServerPasswords();
    }

    void connectionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("problem"); // a part of the message; empty: none
        QTest::newRow("uri") << "postgresql://db.example.org/scheckbuch" << true << "";
        QTest::newRow("short scheme, capitals, blanks") << "  POSTGRES://db.example.org:5433/scheckbuch?sslmode=verify-full "
                                                        << true << "";
        QTest::newRow("service") << "service=talvero" << true << "";
        QTest::newRow("service with parameters") << "Service=talvero sslmode=require" << true << "";
        QTest::newRow("directory") << "/home/anna/scheckbuch" << false << "keine Verbindungsangabe";
        QTest::newRow("directory named like a keyword") << "services=x" << false << "keine Verbindungsangabe";
        QTest::newRow("password in the user part") << "postgresql://anna:geheim@db.example.org/scheckbuch" << true
                                                   << "~/.pgpass";
        QTest::newRow("password as parameter") << "postgresql://db.example.org/scheckbuch?password=geheim" << true
                                               << "Servicedatei";
        QTest::newRow("password beside a service") << "service=talvero password='geheim'" << true << "~/.pgpass";
        QTest::newRow("unknown parameter") << "postgresql://db.example.org/scheckbuch?farbe=blau" << true << "ungültig";
    }

    void connectionTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QFETCH(QString, problem);
        QCOMPARE(IsServerLocation(text), server);
        const QString message = ServerLocationProblem(text);
        if (problem.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(problem), qPrintable(message));
        // Nothing the program shows of a connection carries the password.
        QVERIFY(!message.contains(QStringLiteral("geheim")));
        QVERIFY(!ServerLocationForDisplay(text).contains(QStringLiteral("geheim")));
        if (server && problem.isEmpty())
            QCOMPARE(ServerLocationForDisplay(text), text);
        // A refused text is refused before anything is sent.
        if (!problem.isEmpty())
            QCOMPARE(messageOf([&] { OpenServerQueryBackend(text); }), message);
    }

    void badConnections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("atLeastMs");
        const SilentPort closed; // bound and closed again below: nobody listens there
        const int closedPort = closed.port();
        QTest::newRow("unknown host") << "postgresql://checkbook@unbekannt.invalid/scheckbuch"
                                      << "Der Rechner \u201Eunbekannt.invalid\u201C ist unbekannt" << 0;
        QTest::newRow("closed port") << QStringLiteral("postgresql://checkbook@127.0.0.1:%1/scheckbuch").arg(closedPort)
                                     << QStringLiteral("Der Rechner \u201E127.0.0.1\u201C nimmt am Port %1 keine "
                                                       "Verbindungen an")
                                            .arg(closedPort)
                                     << 0;
        QTest::newRow("no server at the socket")
            << QStringLiteral("postgresql://checkbook@/scheckbuch?host=%1&port=1")
                   .arg(QString::fromUtf8(QUrl::toPercentEncoding(m_server.socketDir())))
            << "läuft kein PostgreSQL-Server am Socket" << 0;
        QTest::newRow("unknown database") << m_server.uri(QStringLiteral("gibtsnicht"))
                                          << "Die Datenbank \u201Egibtsnicht\u201C gibt es auf dem Server" << 0;
        QTest::newRow("wrong password")
            << m_server.tcpUri(QStringLiteral("scheckbuch"), QStringLiteral("writer"),
                               QStringLiteral("passfile=") + passfile(QStringLiteral("wrong")))
            << "Die Anmeldung als \u201Ewriter\u201C am Server 127.0.0.1:" << 0;
        QTest::newRow("password required, none known")
            << m_server.tcpUri(QStringLiteral("scheckbuch"), QStringLiteral("writer"))
            << "verlangt für den Benutzer \u201Ewriter\u201C ein Kennwort. Tragen Sie es in die Datei ~/.pgpass" << 0;
        QTest::newRow("server that never answers, own timeout")
            << QStringLiteral("postgresql://checkbook@127.0.0.1:%1/scheckbuch?connect_timeout=2").arg(m_silent.port())
            << "antwortet nicht: nach 2 Sekunden" << 1900;
        QTest::newRow("server that never answers")
            << QStringLiteral("postgresql://checkbook@127.0.0.1:%1/scheckbuch").arg(m_silent.port())
            << "antwortet nicht: nach 5 Sekunden" << 4900;
    }

    void badConnections()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, atLeastMs);
        writePassfile(QStringLiteral("wrong"), QStringLiteral("writer"), QStringLiteral("verkehrt"));
        QElapsedTimer clock;
        clock.start();
        const QString got = messageOf([&] { OpenServerTableBackend(text, QStringLiteral("SCHECK.DB")); });
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(got.contains(message), qPrintable(got));
        QVERIFY2(elapsed <= 5500, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        QVERIFY2(elapsed >= atLeastMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        QVERIFY(!got.contains(QStringLiteral("verkehrt")));
    }

    void goodConnections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("socket") << uri();
        QTest::newRow("tcp, password from the passfile")
            << m_server.tcpUri(QStringLiteral("scheckbuch"), QStringLiteral("writer"),
                               QStringLiteral("passfile=") + passfile(QStringLiteral("right")));
        QTest::newRow("service") << "service=talvero_test";
    }

    void goodConnections()
    {
        QFETCH(QString, text);
        writePassfile(QStringLiteral("right"), QStringLiteral("writer"), QStringLiteral("geheim"));
        writeFile(m_files.filePath(QStringLiteral("pg_service.conf")),
                  QStringLiteral("[talvero_test]\nhost=%1\nport=%2\ndbname=scheckbuch\nuser=checkbook\n")
                      .arg(m_server.socketDir())
                      .arg(m_server.port())
                      .toUtf8());
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(text, QStringLiteral("SCHECK.DB"));
        QCOMPARE(table->ReadOrder({}).size(), size_t(3));
        QVERIFY(!table->Location().contains(QStringLiteral("geheim")));
        QVERIFY2(table->Location().contains(QStringLiteral("scheckbuch")), qPrintable(table->Location()));
    }

    void layout()
    {
        freshCheckbook();
        QVERIFY(ServerTableExists(uri(), QStringLiteral("scheck.db")));
        QVERIFY(ServerTableExists(uri(), QStringLiteral("SCHECKAR.DB")));
        QVERIFY(!ServerTableExists(uri(), QStringLiteral("ANDERE.DB")));

        const TTableLayout checks = ReadServerTableLayout(uri(), QStringLiteral("SCHECK.DB"));
        QCOMPARE(checks.tableName, QStringLiteral("Scheck"));
        QCOMPARE(checks.columns, ScheckFieldDefs());
        QCOMPARE(checks.indexes, ScheckIndexDefs());
        QVERIFY(checks.keyColumns.empty());
        QVERIFY(!checks.rowIdKey);

        const TTableLayout types = ReadServerTableLayout(uri(), QStringLiteral("SCHECKAR.DB"));
        QCOMPARE(types.columns, ScheckarFieldDefs());
        QCOMPARE(types.indexes, ScheckarIndexDefs());
        QCOMPARE(types.keyColumns, std::vector<int>{0});
        QVERIFY(types.rowIdKey);

        // The server's own view: small letters, exact amounts, the identity
        // and version, the two indexes, the schema's version.
        QCOMPARE(serverRows(QStringLiteral(
                     "SELECT string_agg(column_name || ' ' || data_type || coalesce('(' || character_maximum_length "
                     "|| ')', '') || coalesce(' ' || numeric_precision || ',' || numeric_scale, '') || "
                     "CASE WHEN is_identity = 'YES' THEN ' ' || identity_generation ELSE '' END, '; ' "
                     "ORDER BY ordinal_position) FROM information_schema.columns WHERE table_name = 'scheck'")),
                 QStringLiteral("id bigint 64,0 ALWAYS; ausstelldatum date; schecknummer integer 32,0; "
                                "verwendungszweck character varying(60); gebucht character varying(10); "
                                "betrag numeric 12,2; scheck_art integer 32,0; buchdatum date; konto integer 32,0; "
                                "version integer 32,0"));
        QCOMPARE(serverRows(QStringLiteral("SELECT column_default FROM information_schema.columns "
                                           "WHERE table_name = 'scheck' AND column_name = 'version'")),
                 QStringLiteral("1"));
        QCOMPARE(serverRows(QStringLiteral("SELECT string_agg(indexname, ' ' ORDER BY indexname) FROM pg_indexes "
                                           "WHERE tablename = 'scheck'")),
                 QStringLiteral("scheck_ausstelldatum scheck_pkey scheck_schecknummer"));
        QCOMPARE(serverRows(QStringLiteral("SELECT identity_generation FROM information_schema.columns "
                                           "WHERE table_name = 'scheckar' AND column_name = 'scheck_art'")),
                 QStringLiteral("BY DEFAULT"));
        QCOMPARE(serverRows(QStringLiteral("SELECT version FROM talvero_schema")), QStringLiteral("1"));

        // A table from a later program is not touched.
        QVERIFY(m_server.sql(QStringLiteral("UPDATE talvero_schema SET version = 2")));
        const auto restore = qScopeGuard([&] { m_server.sql(QStringLiteral("UPDATE talvero_schema SET version = 1")); });
        QVERIFY(messageOf([&] { OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB")); })
                    .contains(QStringLiteral("Schemaversion 2")));
        QVERIFY(messageOf([&] { freshCheckbook(); }).contains(QStringLiteral("Schemaversion 2")));
        QVERIFY(ServerTableExists(uri(), QStringLiteral("SCHECK.DB")));
    }

    void missingTableAndColumns()
    {
        QVERIFY(m_server.sql(QStringLiteral("DROP TABLE IF EXISTS fremd; CREATE TABLE fremd (a integer)")));
        QVERIFY2(messageOf([&] { OpenServerTableBackend(uri(), QStringLiteral("FREMD.DB")); })
                     .contains(QStringLiteral("ihr fehlen die Spalten id und version")),
                 "a table without identity and version is refused");
        QVERIFY(messageOf([&] { OpenServerTableBackend(uri(), QStringLiteral("NIRGENDS.DB")); })
                    .contains(QStringLiteral("gibt es keine Tabelle nirgends")));
    }

    // The server orders as SQLite does: empty values first, texts by code
    // point (NOCASE folds ASCII letters only), rows that compare equal by
    // identity; the same rows in SQLite give the same order.
    void orderAsSqlite_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("noCase");
        QTest::newRow("date") << int(Ausstelldatum) << false << false;
        QTest::newRow("date descending") << int(Ausstelldatum) << true << false;
        QTest::newRow("number") << int(Schecknummer) << false << false;
        QTest::newRow("number descending") << int(Schecknummer) << true << false;
        QTest::newRow("text") << int(Verwendungszweck) << false << false;
        QTest::newRow("text without case") << int(Verwendungszweck) << false << true;
        QTest::newRow("text descending") << int(Verwendungszweck) << true << false;
        QTest::newRow("amount") << int(Betrag) << false << false;
    }

    void orderAsSqlite()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(bool, noCase);
        const QStringList purposes = {QStringLiteral("apfel"), QStringLiteral("Äpfel"), QStringLiteral("Zucker"),
                                      QString(), QStringLiteral("zucker"), QStringLiteral("Apfel"),
                                      QStringLiteral("über"), QStringLiteral("Ulm"), QStringLiteral("apfel"),
                                      QStringLiteral("Ölung")};
        std::vector<std::unique_ptr<TRecord>> rows;
        for (int i = 0; i < purposes.size(); ++i) {
            const TValue date = i % 4 == 1 ? TValue() : day(2024, 1 + i % 3, 1);
            const TValue number = i % 3 == 0 ? TValue() : TValue(qint64((i * 7) % 5 - 2));
            const TValue amount = i % 5 == 2 ? TValue() : TValue(double((i * 13) % 7) - 3.5);
            rows.push_back(check(date, number, purposes[i].isEmpty() ? TValue() : TValue(purposes[i]), amount));
        }
        freshCheckbook(rows);
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        const std::vector<qint64> order = table->ReadOrder({{column, descending, noCase}});

        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        const auto closeDb = qScopeGuard([db] { sqlite3_close(db); });
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE t (d DATE, n INTEGER, p VARCHAR(60), g, b CURRENCY)", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2, ?3, NULL, ?4)", -1, &insert, nullptr);
        for (const auto &r : rows) {
            sqlite3_reset(insert);
            for (int c : {0, 1, 2, 4}) {
                const TValue &v = r->Values[c == 0 ? Ausstelldatum : c == 1 ? Schecknummer : c == 2 ? Verwendungszweck : Betrag];
                const int p = c == 4 ? 4 : c + 1;
                if (IsNullValue(v))
                    sqlite3_bind_null(insert, p);
                else if (const auto *i = std::get_if<qint64>(&v))
                    sqlite3_bind_int64(insert, p, *i);
                else if (const auto *s = std::get_if<QString>(&v))
                    sqlite3_bind_text(insert, p, s->toUtf8().constData(), -1, SQLITE_TRANSIENT);
                else if (c == 0)
                    sqlite3_bind_text(insert, p, ValueToDate(std::get<double>(v)).toString(Qt::ISODate).toUtf8().constData(),
                                      -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_double(insert, p, std::get<double>(v));
            }
            QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        }
        sqlite3_finalize(insert);
        const char *names[] = {"d", "n", "p", "g", "b"};
        const QByteArray sql = QByteArray("SELECT rowid FROM t ORDER BY ") + names[column] + (noCase ? " COLLATE NOCASE" : "")
            + (descending ? " DESC" : "") + ", rowid";
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr);
        std::vector<qint64> expected;
        while (sqlite3_step(select) == SQLITE_ROW)
            expected.push_back(sqlite3_column_int64(select, 0));
        sqlite3_finalize(select);
        // The server numbers the rows on from earlier tables: in the order given, as SQLite does from 1.
        std::vector<qint64> ids = table->ReadOrder({});
        std::vector<qint64> positions;
        for (qint64 id : order)
            positions.push_back(std::find(ids.begin(), ids.end(), id) - ids.begin() + 1);
        QCOMPARE(positions, expected);
    }

    // A search keeps the rows the one rule keeps, in the order asked for:
    // texts folded, dates and amounts as the register shows them.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("a word of the purpose, case and umlauts folded") << "MULL" << QList<qint64>{1001, 1003};
        QTest::newRow("two words, both somewhere") << "müll 20,25" << QList<qint64>{1003};
        QTest::newRow("the amount as shown") << "1.234,50" << QList<qint64>{1002};
        QTest::newRow("the date as shown") << "02.03.2024" << QList<qint64>{1002};
        QTest::newRow("the number") << "1001" << QList<qint64>{1001};
        QTest::newRow("nothing found") << "Zucker" << QList<qint64>{};
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, numbers);
        SetRegionalSettings(german());
        std::vector<std::unique_ptr<TRecord>> rows;
        rows.push_back(check(day(2024, 3, 9), qint64(1001), QStringLiteral("Müllabfuhr"), 750.0));
        rows.push_back(check(day(2024, 3, 2), qint64(1002), QStringLiteral("Strom"), 1234.5));
        rows.push_back(check(day(2024, 3, 3), qint64(1003), QStringLiteral("Mullbinde"), 20.25));
        rows.push_back(check(TValue(), TValue(), TValue(), TValue()));
        freshCheckbook(rows);
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        const TRowFilter filter{SearchWords(typed), {Ausstelldatum, Schecknummer, Verwendungszweck, Betrag}};
        const std::vector<qint64> ids = table->ReadOrder({{Ausstelldatum, true, false}}, &filter);
        std::vector<std::unique_ptr<TRecord>> found;
        table->Fetch(ids.data(), ids.size(), found);
        QList<qint64> got;
        for (qint64 id : ids) {
            for (const auto &r : found) {
                if (r->RowId == id)
                    got << std::get<qint64>(r->Values[Schecknummer]);
            }
        }
        QCOMPARE(got, numbers);
    }

    void readAndWrite()
    {
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        QVERIFY(!table->ReadOnly());
        const std::vector<qint64> ids = table->ReadOrder({{Ausstelldatum, false, false}});
        QCOMPARE(ids.size(), size_t(3));

        std::vector<std::unique_ptr<TRecord>> records;
        table->Fetch(ids.data(), ids.size(), records);
        QCOMPARE(records.size(), size_t(3));
        std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a->RowId < b->RowId; });
        QCOMPARE(records[1]->Values[Verwendungszweck], TValue(QStringLiteral("Strom")));
        QCOMPARE(records[1]->Values[Betrag], TValue(61.5));
        QCOMPARE(records[1]->Values[Ausstelldatum], day(2024, 3, 2));
        QCOMPARE(records[1]->Values[Buchdatum], TValue());
        QCOMPARE(records[1]->Version, qint64(1));

        // Insert: a new identity, version 1, the values as stored (the
        // amount to the cent, texts as given, umlauts, tabs and quotes).
        auto fresh = check(day(2024, 4, 1), qint64(1004), QStringLiteral("Müll\t\"Abfuhr\" ß\\"), 0.125);
        table->Insert(*fresh);
        QVERIFY(fresh->RowId > ids.back());
        QCOMPARE(fresh->Version, qint64(1));
        QCOMPARE(fresh->Values[Betrag], TValue(0.13));
        QCOMPARE(fresh->Values[Verwendungszweck], TValue(QStringLiteral("Müll\t\"Abfuhr\" ß\\")));
        QCOMPARE(fetchOne(*table, fresh->RowId)->Values, fresh->Values);

        // Update by identity and version: version + 1, the values written.
        TRecord original = *fetchOne(*table, ids[0]);
        TRecord edited = original;
        edited.Values[Gebucht] = QStringLiteral("Ja");
        edited.Values[Buchdatum] = day(2024, 3, 20);
        QVERIFY(table->Update(original, edited));
        QCOMPARE(edited.Version, qint64(2));
        QCOMPARE(edited.RowId, original.RowId);
        QCOMPARE(fetchOne(*table, ids[0])->Values, edited.Values);
        // The same stale original again: refused, nothing written.
        TRecord stale = original;
        stale.Values[Verwendungszweck] = QStringLiteral("überschrieben");
        QVERIFY(!table->Update(original, stale));
        QCOMPARE(fetchOne(*table, ids[0])->Values, edited.Values);
        QVERIFY(!table->Remove(original));

        QVERIFY(table->Remove(edited));
        QVERIFY(!fetchOne(*table, ids[0]));
        records.clear();
        table->Fetch(ids.data(), ids.size(), records);
        QCOMPARE(records.size(), size_t(2)); // the removed one is left out

        // A text longer than its column is refused with a message.
        auto tooLong = check(day(2024, 4, 2), qint64(1005), QString(61, u'x'), 1.0);
        QVERIFY(messageOf([&] { table->Insert(*tooLong); }).contains(QStringLiteral("zu lang")));
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("3"));
    }

    void typeNumbers()
    {
        // A database that never had a checkbook: the numbers start afresh.
        QVERIFY(m_server.sql(QStringLiteral("DROP TABLE IF EXISTS scheck, scheckar")));
        freshCheckbook();
        auto types = OpenServerTableBackend(uri(), QStringLiteral("SCHECKAR.DB"));
        // The copied types keep their numbers; a new one gets the next.
        auto added = type(TValue(), QStringLiteral("Reisescheck"));
        types->Insert(*added);
        QCOMPARE(added->Values[0], TValue(qint64(4)));
        QCOMPARE(added->RowId, qint64(4));
        // A number given by the caller moves the numbering past it; a
        // deleted number is never handed out again.
        auto given = type(qint64(10), QStringLiteral("Euroscheck"));
        types->Insert(*given);
        QCOMPARE(given->RowId, qint64(10));
        QVERIFY(types->Remove(*given));
        auto next = type(TValue(), QStringLiteral("Sammelscheck"));
        types->Insert(*next);
        QVERIFY2(std::get<qint64>(next->Values[0]) > 10, "a number is never reused");
        const std::vector<qint64> order = types->ReadOrder({{0, false, false}});
        QCOMPARE(order, (std::vector<qint64>{1, 2, 3, 4, std::get<qint64>(next->Values[0])}));
    }

    // Two programs (two connections) on one checkbook: every change is
    // either saved as its program made it or refused, never overwritten;
    // the refused program sees the other's commit within a second, and
    // once it has read again its change goes through.
    void interleavings_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("stored"); // after both, before the retry
        QTest::addColumn<QString>("retried"); // after the second program read again and retried
        QTest::newRow("edit/edit") << "SCHECK.DB" << "purpose:Miete März" << "amount:800"
                                   << "1001 Miete März 750.00 Nein|1002 Strom 61.50 Nein"
                                   << "1001 Miete März 800.00 Nein|1002 Strom 61.50 Nein";
        QTest::newRow("edit/delete") << "SCHECK.DB" << "purpose:Miete März" << "delete"
                                     << "1001 Miete März 750.00 Nein|1002 Strom 61.50 Nein"
                                     << "1002 Strom 61.50 Nein";
        QTest::newRow("delete/edit") << "SCHECK.DB" << "delete" << "purpose:Miete April" << "1002 Strom 61.50 Nein"
                                     << "1002 Strom 61.50 Nein";
        QTest::newRow("delete/delete") << "SCHECK.DB" << "delete" << "delete" << "1002 Strom 61.50 Nein"
                                       << "1002 Strom 61.50 Nein";
        QTest::newRow("delete and insert, then delete the old")
            << "SCHECK.DB" << "delete+insert" << "delete" << "1002 Strom 61.50 Nein|2000 Neu 5.00 Nein"
            << "1002 Strom 61.50 Nein|2000 Neu 5.00 Nein";
        QTest::newRow("book/edit") << "SCHECK.DB" << "book" << "purpose:Miete alt"
                                   << "1001 Miete 750.00 Ja|1002 Strom 61.50 Nein"
                                   << "1001 Miete alt 750.00 Ja|1002 Strom 61.50 Nein";
        QTest::newRow("type rename/type delete") << "SCHECKAR.DB" << "name:Bar" << "delete"
                                                 << "1 Bar|2 Barscheck|3 Verrechnungsscheck"
                                                 << "2 Barscheck|3 Verrechnungsscheck";
    }

    void interleavings()
    {
        QFETCH(QString, table);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, stored);
        QFETCH(QString, retried);
        std::vector<std::unique_ptr<TRecord>> checks;
        checks.push_back(check(day(2024, 3, 1), qint64(1001), QStringLiteral("Miete"), 750.0));
        checks.push_back(check(day(2024, 3, 2), qint64(1002), QStringLiteral("Strom"), 61.5));
        freshCheckbook(checks);
        auto a = OpenServerTableBackend(uri(), table);
        auto b = OpenServerTableBackend(otherUri(), table);
        const std::vector<qint64> idsA = a->ReadOrder({});
        const std::vector<qint64> idsB = b->ReadOrder({});
        QCOMPARE(idsA, idsB);
        TRecord readByA = *fetchOne(*a, idsA[0]);
        TRecord readByB = *fetchOne(*b, idsB[0]);

        auto act = [](TTableBackend &backend, const TRecord &original, const QString &action) -> bool {
            bool done = true;
            for (const QString &step : action.split(u'+')) {
                TRecord changed = original;
                const QString what = step.section(u':', 0, 0);
                const QString value = step.section(u':', 1);
                if (what == u"delete") {
                    done = backend.Remove(original) && done;
                    continue;
                }
                if (what == u"insert") {
                    auto r = check(day(2024, 5, 1), qint64(2000), QStringLiteral("Neu"), 5.0);
                    backend.Insert(*r);
                    continue;
                }
                if (what == u"purpose")
                    changed.Values[Verwendungszweck] = value;
                else if (what == u"amount")
                    changed.Values[Betrag] = value.toDouble();
                else if (what == u"book") {
                    changed.Values[Gebucht] = QStringLiteral("Ja");
                    changed.Values[Buchdatum] = day(2024, 3, 15);
                } else if (what == u"name")
                    changed.Values[1] = value;
                done = backend.Update(original, changed) && done;
            }
            return done;
        };
        auto state = [&] {
            return serverRows(table == u"SCHECK.DB"
                                  ? QStringLiteral("SELECT string_agg(schecknummer || ' ' || verwendungszweck || ' ' || "
                                                   "betrag || ' ' || gebucht, '|' ORDER BY schecknummer) FROM scheck")
                                  : QStringLiteral("SELECT string_agg(scheck_art || ' ' || scheckart, '|' "
                                                   "ORDER BY scheck_art) FROM scheckar"));
        };

        QVERIFY(!b->ChangedElsewhere());
        QVERIFY(act(*a, readByA, first));
        QVERIFY(!a->ChangedElsewhere()); // its own commit
        QTRY_VERIFY_WITH_TIMEOUT(b->ChangedElsewhere(), 1000);
        QVERIFY2(!act(*b, readByB, second), "the stale change is refused");
        QCOMPARE(state(), stored);

        // B reads again and applies its change on purpose.
        b->ReadOrder({});
        QVERIFY(!b->ChangedElsewhere());
        a->ReadOrder({});
        if (std::unique_ptr<TRecord> now = fetchOne(*b, idsB[0])) {
            QVERIFY(act(*b, *now, second));
            QTRY_VERIFY_WITH_TIMEOUT(a->ChangedElsewhere(), 1000);
        }
        QCOMPARE(state(), retried);
    }

    // Another program makes the checkbook anew in the same database ("Neu"):
    // an identity read from the old table never names a row of the new one,
    // a write with it says so and writes nothing, and numbers go on.
    void tableMadeAnew()
    {
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        auto types = OpenServerTableBackend(otherUri(), QStringLiteral("SCHECKAR.DB"));
        const std::vector<qint64> ids = table->ReadOrder({});
        TRecord original = *fetchOne(*table, ids[0]);
        auto added = type(TValue(), QStringLiteral("Reisescheck"));
        types->Insert(*added);
        QVERIFY(types->Remove(*added)); // type 4 is gone, and never comes back

        freshCheckbook(threeChecks());
        QTRY_VERIFY_WITH_TIMEOUT(table->ChangedElsewhere(), 1000);
        TRecord edited = original;
        edited.Values[Verwendungszweck] = QStringLiteral("in die alte Tabelle");
        const QString message = messageOf([&] { table->Update(original, edited); });
        QVERIFY2(message.contains(QStringLiteral("wurde inzwischen neu angelegt")), qPrintable(message));
        QVERIFY(messageOf([&] { table->Remove(original); }).contains(QStringLiteral("neu angelegt")));
        const std::vector<qint64> fresh = table->ReadOrder({});
        QCOMPARE(fresh.size(), size_t(3));
        for (qint64 id : fresh)
            QVERIFY2(std::find(ids.begin(), ids.end(), id) == ids.end(), "no identity of the old table again");
        QVERIFY(!fetchOne(*table, ids[0]));
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM scheck WHERE verwendungszweck = 'in die alte Tabelle'")),
                 QStringLiteral("0"));
        // The same write on the row read from the new table goes through.
        TRecord now = *fetchOne(*table, fresh[0]);
        TRecord changed = now;
        changed.Values[Verwendungszweck] = QStringLiteral("in die neue Tabelle");
        QVERIFY(table->Update(now, changed));

        types->ReadOrder({});
        auto next = type(TValue(), QStringLiteral("Sammelscheck"));
        types->Insert(*next);
        QCOMPARE(next->RowId, added->RowId + 1);
    }

    // Datasets of one program share one connection; each sees the others'
    // commits, and its own do not count. A query's versions move with
    // every commit.
    void changesWithinOneProgram()
    {
        freshCheckbook(threeChecks());
        auto grid = OpenServerTableBackend(uri(), QStringLiteral("SCHECKAR.DB"));
        auto dialog = OpenServerTableBackend(uri(), QStringLiteral("SCHECKAR.DB"));
        auto query = OpenServerQueryBackend(uri());
        query->Prepare("SELECT Scheckart FROM scheckar", QStringLiteral("Q"));
        grid->ReadOrder({});
        dialog->ReadOrder({});
        // One connection for all of them.
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'talvero'")),
                 QStringLiteral("1"));
        const std::vector<qint64> before = query->Versions();
        auto added = type(TValue(), QStringLiteral("Reisescheck"));
        dialog->Insert(*added);
        QVERIFY(!dialog->ChangedElsewhere());
        QVERIFY(grid->ChangedElsewhere());
        const std::vector<qint64> afterOwn = query->Versions();
        QVERIFY(afterOwn != before);
        // Another program's commit, announced by the table's trigger.
        QVERIFY(m_server.sql(QStringLiteral("UPDATE scheckar SET scheckart = 'Bar' WHERE scheck_art = 2")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->ChangedElsewhere(), 1000);
        QVERIFY(query->Versions() != afterOwn);
        // A table the query does not read changes nothing for it.
        const std::vector<qint64> settled = query->Versions();
        QVERIFY(m_server.sql(QStringLiteral("UPDATE scheck SET konto = 7")));
        auto checks = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        checks->ReadOrder({});
        QVERIFY(m_server.sql(QStringLiteral("UPDATE scheck SET konto = 8")));
        QTRY_VERIFY_WITH_TIMEOUT(checks->ChangedElsewhere(), 1000);
        QCOMPARE(query->Versions(), settled);
    }

    // The backend's notification socket speaks when another program's
    // commit is announced, so that the program looks at once; after its
    // own commits it finds nothing changed.
    void changeSocket()
    {
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECKAR.DB"));
        table->ReadOrder({});
        const int socket = table->ChangeSocket();
        QVERIFY(socket >= 0);
        auto readable = [socket](int ms) {
            pollfd pfd{socket, POLLIN, 0};
            return ::poll(&pfd, 1, ms) == 1;
        };
        QVERIFY(!readable(0));
        QVERIFY(m_server.sql(QStringLiteral("UPDATE scheckar SET scheckart = 'Bar' WHERE scheck_art = 2")));
        QVERIFY2(readable(1000), "the socket speaks after another program's commit");
        QVERIFY(table->ChangedElsewhere());
        QVERIFY(!readable(0)); // what arrived has been read
        auto added = type(TValue(), QStringLiteral("Reisescheck"));
        table->ReadOrder({});
        table->Insert(*added);
        QVERIFY(!table->ChangedElsewhere());
        // A lost connection has no socket to listen to until it is made anew.
        QCOMPARE(m_server.terminateClients(), 1);
        QTRY_COMPARE_WITH_TIMEOUT((table->ChangedElsewhere(), table->ChangeSocket()), -1, 2000);
        table->ReadOrder({});
        QVERIFY(table->ChangeSocket() >= 0);
    }

    void lockHeldElsewhere()
    {
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        const std::vector<qint64> ids = table->ReadOrder({});
        TRecord original = *fetchOne(*table, ids[0]);
        QProcess holder;
        const auto finish = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished(5000);
        });
        holdCheckLock(holder, 8);
        TRecord edited = original;
        edited.Values[Verwendungszweck] = QStringLiteral("gesperrt");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(messageOf([&] { table->Update(original, edited); }), DbMessages::CheckbookLocked());
        QVERIFY2(clock.elapsed() < 6000, "the lock timeout is a few seconds");
        // Nothing was written; the same change goes through once the lock is gone.
        QCOMPARE(serverRows(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                           "WHERE query LIKE '%pg_sleep%' AND pid <> pg_backend_pid()")),
                 QStringLiteral("1"));
        QCOMPARE(serverRows(QStringLiteral("SELECT version FROM scheck WHERE id = %1").arg(ids[0])), QStringLiteral("1"));
        QVERIFY(table->Update(original, edited));
    }

    void readOnlyRole()
    {
        freshCheckbook(threeChecks());
        writePassfile(QStringLiteral("reader"), QStringLiteral("reader"), QStringLiteral("lesen"));
        const QString text = m_server.uri(QStringLiteral("scheckbuch"), QStringLiteral("reader"),
                                          QStringLiteral("passfile=") + passfile(QStringLiteral("reader")));
        auto table = OpenServerTableBackend(text, QStringLiteral("SCHECK.DB"));
        QVERIFY(table->ReadOnly());
        const std::vector<qint64> ids = table->ReadOrder({});
        QCOMPARE(ids.size(), size_t(3));
        TRecord original = *fetchOne(*table, ids[0]);
        TRecord edited = original;
        edited.Values[Betrag] = 1.0;
        const QString message = messageOf([&] { table->Update(original, edited); });
        QVERIFY2(message.contains(QStringLiteral("\u201Ereader\u201C darf die Tabelle scheck")), qPrintable(message));
        QVERIFY(messageOf([&] { table->Insert(edited); }).contains(QStringLiteral("nur lesen")));
        QVERIFY(messageOf([&] { table->Remove(original); }).contains(QStringLiteral("nur lesen")));
        QCOMPARE(serverRows(QStringLiteral("SELECT sum(betrag) FROM scheck")), QStringLiteral("831.75"));
        // A role that may write is not read-only.
        writePassfile(QStringLiteral("writer"), QStringLiteral("writer"), QStringLiteral("geheim"));
        auto writable = OpenServerTableBackend(
            m_server.uri(QStringLiteral("scheckbuch"), QStringLiteral("writer"),
                         QStringLiteral("passfile=") + passfile(QStringLiteral("writer"))),
            QStringLiteral("SCHECK.DB"));
        QVERIFY(!writable->ReadOnly());
        QVERIFY(writable->Update(original, edited));
    }

    // The server asks for a password: the prompt gets the server, database
    // and role, a wrong answer brings it back, and the right one is kept in
    // memory for the connection text while the program runs.
    void passwordPrompt()
    {
        freshCheckbook();
        const QString text = m_server.tcpUri(QStringLiteral("scheckbuch"), QStringLiteral("writer"));
        QList<TServerPasswordRequest> asked;
        QStringList answers = {QStringLiteral("falsch"), QStringLiteral("geheim")};
        SetServerPasswordPrompt([&](const TServerPasswordRequest &request, QString &password) {
            asked.append(request);
            if (answers.isEmpty())
                return false;
            password = answers.takeFirst();
            return true;
        });
        {
            auto table = OpenServerTableBackend(text, QStringLiteral("SCHECKAR.DB"));
            QCOMPARE(table->ReadOrder({}).size(), size_t(3));
        }
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].user, QStringLiteral("writer"));
        QCOMPARE(asked[0].database, QStringLiteral("scheckbuch"));
        QCOMPARE(asked[0].server, QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
        QVERIFY(!asked[0].again);
        QVERIFY(asked[1].again);
        // A new connection to the same text does not ask again, also after
        // the server cut it off.
        auto again = OpenServerTableBackend(text, QStringLiteral("SCHECKAR.DB"));
        QVERIFY(m_server.terminateClients() >= 1);
        QCOMPARE(again->ReadOrder({}).size(), size_t(3));
        QCOMPARE(asked.size(), 2);
        // Declining gives the message, and nothing is kept.
        ForgetServerPasswords();
        again.reset();
        const QString declined = messageOf([&] { OpenServerTableBackend(text, QStringLiteral("SCHECKAR.DB")); });
        QVERIFY2(declined.contains(QStringLiteral("es wurde keines eingegeben")), qPrintable(declined));
        QCOMPARE(asked.size(), 3);
    }

    // A connection the server cut off is made anew by the next read, and
    // the tables count as changed (notices may have been missed).
    void lostConnection()
    {
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        auto query = OpenServerQueryBackend(uri());
        query->Prepare("SELECT SUM(Betrag) As Summe FROM Scheck", QStringLiteral("Q"));
        const std::vector<qint64> ids = table->ReadOrder({});
        const std::vector<qint64> versions = query->Versions();
        QCOMPARE(m_server.terminateClients(), 1);
        QTest::qWait(100);
        QCOMPARE(table->ReadOrder({}), ids);
        QVERIFY(query->Versions() != versions);

        // The server stopped: a German message naming it, no password.
        QString why;
        QVERIFY2(m_server.stop(&why), qPrintable(why));
        const QString message = messageOf([&] { table->ReadOrder({}); });
        QVERIFY2(message.contains(m_server.socketDir()), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("kein PostgreSQL-Server")) || message.contains(QStringLiteral("abgebrochen")),
                 qPrintable(message));
        QVERIFY(!table->ChangedElsewhere()); // idle checks never wait or fail
        QVERIFY2(m_server.restart(&why), qPrintable(why));
        QCOMPARE(table->ReadOrder({}), ids);
    }

    // The server goes down while a write waits for a lock: the write fails
    // with the message of the lost connection, nothing of it is stored, and
    // after the restart the same write goes through.
    void restartDuringWrite()
    {
        freshCheckbook(threeChecks());
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        const std::vector<qint64> ids = table->ReadOrder({});
        TRecord original = *fetchOne(*table, ids[1]);
        TRecord edited = original;
        edited.Values[Verwendungszweck] = QStringLiteral("Strom April");
        QProcess holder;
        const auto finish = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished(5000);
        });
        holdCheckLock(holder, 20);
        const qint64 serverPid = m_server.serverPid();
        std::thread stopper([serverPid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            ::kill(static_cast<pid_t>(serverPid), SIGINT);
        });
        const QString message = messageOf([&] { table->Update(original, edited); });
        stopper.join();
        QVERIFY2(message.contains(QStringLiteral("ist abgebrochen, bevor er die Änderung bestätigt hat")),
                 qPrintable(message));
        QString why;
        QVERIFY2(m_server.restart(&why), qPrintable(why));
        QCOMPARE(serverRows(QStringLiteral("SELECT verwendungszweck || ' ' || version FROM scheck WHERE id = %1")
                                .arg(ids[1])),
                 QStringLiteral("Strom 1"));
        QVERIFY(table->Update(original, edited));
        QCOMPARE(serverRows(QStringLiteral("SELECT verwendungszweck || ' ' || version FROM scheck WHERE id = %1")
                                .arg(ids[1])),
                 QStringLiteral("Strom April 2"));
    }

    void dialect_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("problem");
        QTest::newRow("parameter")
            << QByteArray("SELECT SUM(Betrag) As Summe FROM Scheck Where  scheck.Scheck_art =:Scheck_art")
            << QByteArray("SELECT SUM(Betrag) As Summe FROM Scheck Where  scheck.Scheck_art =$1") << QStringList{QStringLiteral("Scheck_art")}
            << "";
        QTest::newRow("same parameter twice, two parameters")
            << QByteArray("SELECT * FROM Scheck WHERE Konto = :k OR Scheck_art = :Art OR Konto = :K")
            << QByteArray("SELECT * FROM Scheck WHERE Konto = $1 OR Scheck_art = $2 OR Konto = $1")
            << QStringList{QStringLiteral("k"), QStringLiteral("Art")} << "";
        QTest::newRow("quoted names folded, texts kept")
            << QByteArray("Select scheck.\"Schecknummer\" From Scheck As scheck Where Gebucht='Nein' "
                          "AND Verwendungszweck <> 'Zeit :x \"Q\"'")
            << QByteArray("Select scheck.\"schecknummer\" From Scheck As scheck Where Gebucht='Nein' "
                          "AND Verwendungszweck <> 'Zeit :x \"Q\"'")
            << QStringList() << "";
        QTest::newRow("order by puts empty values first")
            << QByteArray("Select a From scheck Order By scheck.\"Ausstelldatum\", scheck.\"Schecknummer\"\n")
            << QByteArray("Select a From scheck Order By scheck.\"ausstelldatum\" NULLS FIRST, scheck.\"schecknummer\" "
                          "NULLS FIRST\n")
            << QStringList() << "";
        QTest::newRow("descending, an explicit NULLS, nested order, limit")
            << QByteArray("SELECT string_agg(x, ',' ORDER BY y DESC) FROM t ORDER BY lower(z) DESC, w NULLS LAST, v "
                          "ASC LIMIT 3")
            << QByteArray("SELECT string_agg(x, ',' ORDER BY y DESC NULLS LAST) FROM t ORDER BY lower(z) DESC NULLS "
                          "LAST, w NULLS LAST, v ASC NULLS FIRST LIMIT 3")
            << QStringList() << "";
        QTest::newRow("a trailing semicolon") << QByteArray("SELECT 1;  \n") << QByteArray("SELECT 1  \n")
                                              << QStringList() << "";
        QTest::newRow("cast and comment kept") << QByteArray("SELECT x::text -- :nope\nFROM t")
                                               << QByteArray("SELECT x::text -- :nope\nFROM t") << QStringList() << "";
        QTest::newRow("a write") << QByteArray("DELETE FROM Scheck") << QByteArray() << QStringList() << "nur lesen";
        QTest::newRow("select into") << QByteArray("SELECT * INTO kopie FROM Scheck") << QByteArray() << QStringList()
                                     << "nur lesen";
        QTest::newRow("for update") << QByteArray("SELECT * FROM Scheck FOR UPDATE") << QByteArray() << QStringList()
                                    << "nur lesen";
        QTest::newRow("two statements") << QByteArray("SELECT 1; DROP TABLE scheck") << QByteArray() << QStringList()
                                        << "mehr als einen Befehl";
        QTest::newRow("empty") << QByteArray("  -- nichts\n") << QByteArray() << QStringList() << "leer";
    }

    void dialect()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, server);
        QFETCH(QStringList, parameters);
        QFETCH(QString, problem);
        QStringList names;
        QString why;
        const QByteArray translated = TranslateServerQuery(sql, names, why);
        if (problem.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(translated, server);
            QCOMPARE(names, parameters);
        } else {
            QVERIFY2(why.contains(problem), qPrintable(why));
        }
    }

    // The program's own texts run on the server as on SQLite: exact sums,
    // the names as the text spells them, parameters, empty values first,
    // and no identity or version in a SELECT *.
    void programQueries()
    {
        auto checks = threeChecks();
        checks.push_back(check(TValue(), qint64(1000), QStringLiteral("ohne Datum"), 0.1));
        checks.back()->Values[ScheckArt] = qint64(2);
        checks.back()->Values[Gebucht] = QStringLiteral("Ja");
        for (int i = 0; i < 10; ++i)
            checks.push_back(check(day(2024, 6, 1), qint64(2000 + i), QStringLiteral("Kleinkram"), 0.1));
        freshCheckbook(checks);
        auto query = OpenServerQueryBackend(uri());
        auto declaredNone = [](const QString &) -> const TField * { return nullptr; };

        QCOMPARE(query->Prepare("SELECT SUM(Betrag) As Summe\nFROM Scheck\nWHERE Gebucht='Nein'\n", QStringLiteral("SQL_Schecks")),
                 QStringList());
        QList<TFieldDef> columns;
        std::vector<std::unique_ptr<TRecord>> records;
        query->Execute({}, declaredNone, columns, records);
        QCOMPARE(columns.size(), 1);
        QCOMPARE(columns[0].Name, QStringLiteral("Summe"));
        QCOMPARE(records.size(), size_t(1));
        // 831.75 + ten times 0.1, summed exactly on the server.
        QCOMPARE(records[0]->Values[0], TValue(832.75));

        QCOMPARE(query->Prepare("Select\n  scheck.\"Schecknummer\",\n  scheck.\"Ausstelldatum\"\nFrom Scheck As scheck\n"
                                "Where  scheck.Scheck_art =:Scheck_art\nOrder By scheck.\"Ausstelldatum\", "
                                "scheck.\"Schecknummer\"",
                                QStringLiteral("Query2")),
                 QStringList{QStringLiteral("Scheck_art")});
        query->Execute({qint64(1)}, declaredNone, columns, records);
        QCOMPARE(columns.size(), 2);
        QCOMPARE(columns[0].Name, QStringLiteral("Schecknummer"));
        QCOMPARE(columns[0].DataType, TFieldType::ftInteger);
        QCOMPARE(columns[1].DataType, TFieldType::ftDate);
        QCOMPARE(records.size(), size_t(13));
        QCOMPARE(records[0]->Values[0], TValue(qint64(1001)));
        QCOMPARE(records[0]->RowId, qint64(1));
        query->Execute({qint64(2)}, declaredNone, columns, records);
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0]->Values[1], TValue()); // the check without date

        query->Prepare("SELECT * FROM Scheck WHERE Scheck_art=:Scheck_art", QStringLiteral("TSQL"));
        query->Execute({qint64(2)}, declaredNone, columns, records);
        QStringList names;
        for (const TFieldDef &c : columns)
            names << c.Name;
        QCOMPARE(names, QStringLiteral("Ausstelldatum Schecknummer Verwendungszweck Gebucht Betrag Scheck_art Buchdatum Konto")
                                     .split(u' '));
        QCOMPARE(columns[4].DataType, TFieldType::ftCurrency);
        QCOMPARE(columns[2].Size, 60);

        const QString refused = messageOf([&] { query->Prepare("DELETE FROM Scheck", QStringLiteral("TSQL")); });
        QVERIFY2(refused.contains(QStringLiteral("Datenmenge 'TSQL'")), qPrintable(refused));
        const QString broken = messageOf([&] { query->Prepare("SELECT nichtda FROM Scheck", QStringLiteral("TSQL")); });
        QVERIFY2(broken.contains(QStringLiteral("Datenmenge 'TSQL' läuft nicht")), qPrintable(broken));
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("14"));
    }

    // Creating tables: all or nothing, rows copied with COPY and counted,
    // of rows with the same key the last one, a copy refused where a
    // checkbook is already.
    void createAndCopy()
    {
        freshCheckbook(threeChecks());
        TTableRows types;
        types.columns = ScheckarFieldDefs();
        types.records.push_back(type(qint64(5), QStringLiteral("Erster")));
        types.records.push_back(type(qint64(7), QStringLiteral("Sieben")));
        types.records.push_back(type(qint64(5), QStringLiteral("Fünf")));
        TTableRows checks;
        checks.columns = ScheckFieldDefs();
        for (auto &c : threeChecks())
            checks.records.push_back(std::move(c));
        checks.records.push_back(check(day(2024, 7, 1), qint64(4000), QStringLiteral("Zeile\nzwei\tTab \\N"), 1.0));

        const QString message = messageOf([&] {
            CreateServerTables(uri(), {{QStringLiteral("SCHECKAR.DB"), ScheckarFieldDefs(), ScheckarIndexDefs(), &types},
                                       {QStringLiteral("SCHECK.DB"), ScheckFieldDefs(), ScheckIndexDefs(), &checks}},
                               QStringLiteral("SCHECK.DB"));
        });
        QVERIFY2(message.contains(QStringLiteral("gibt es schon ein Scheckbuch")), qPrintable(message));
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM scheckar")), QStringLiteral("3"));

        QVERIFY(m_server.sql(QStringLiteral("DROP TABLE scheck; DROP TABLE scheckar")));
        const std::vector<qint64> written =
            CreateServerTables(uri(), {{QStringLiteral("SCHECKAR.DB"), ScheckarFieldDefs(), ScheckarIndexDefs(), &types},
                                       {QStringLiteral("SCHECK.DB"), ScheckFieldDefs(), ScheckIndexDefs(), &checks}},
                               QStringLiteral("SCHECK.DB"));
        QCOMPARE(written, (std::vector<qint64>{2, 4}));
        QCOMPARE(serverRows(QStringLiteral("SELECT string_agg(scheck_art || ' ' || scheckart, '|' ORDER BY 1) FROM "
                                           "scheckar")),
                 QStringLiteral("5 Fünf|7 Sieben"));
        auto table = OpenServerTableBackend(uri(), QStringLiteral("SCHECK.DB"));
        const std::vector<qint64> ids = table->ReadOrder({{Schecknummer, false, false}});
        QCOMPARE(fetchOne(*table, ids.back())->Values[Verwendungszweck], TValue(QStringLiteral("Zeile\nzwei\tTab \\N")));
        auto typeTable = OpenServerTableBackend(uri(), QStringLiteral("SCHECKAR.DB"));
        auto added = type(TValue(), QStringLiteral("Neu"));
        typeTable->Insert(*added);
        QCOMPARE(added->RowId, qint64(8));

        // A failure part way (a text too long for its column) leaves the old tables whole.
        checks.records.push_back(check(day(2024, 7, 2), qint64(4001), QString(70, u'x'), 1.0));
        const QString failed = messageOf([&] {
            CreateServerTables(uri(), {{QStringLiteral("SCHECKAR.DB"), ScheckarFieldDefs(), ScheckarIndexDefs(), nullptr},
                                       {QStringLiteral("SCHECK.DB"), ScheckFieldDefs(), ScheckIndexDefs(), &checks}});
        });
        QVERIFY2(failed != QStringLiteral("<no error>"), "the copy fails");
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("4"));
        QCOMPARE(serverRows(QStringLiteral("SELECT count(*) FROM scheckar")), QStringLiteral("3"));
    }

private:
    SilentPort m_silent;
};

QTEST_GUILESS_MAIN(TestPgBackend)
#include "tst_pgbackend.moc"
