// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine on a checkbook on a PostgreSQL server against raw libpq
// on the same private server (fsync and synchronous commits on), in the
// same run, with 100,000 checks: opening the register in order, one durable
// post, the open balance per move, the idle change check, and the time from
// a commit in one program to the reread in another.
#include "bench/benchcommon.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "tables/pgbackend.h"
#include "tests/support/privatepostgres.h"
#include "tests/support/servercheckbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace bench;

namespace {

PGconn *rawConnect(const QString &uri)
{
    PGconn *conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

PGresult *rawExec(PGconn *conn, const char *sql, int n = 0, const char *const *values = nullptr)
{
    PGresult *result = PQexecParams(conn, sql, n, nullptr, values, nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return result;
}

// 100,000 checks of random dates, numbers, amounts and types, a third of
// them open, through COPY.
void fill(PGconn *conn)
{
    PGresult *copy = PQexec(conn, "COPY scheck (ausstelldatum, schecknummer, verwendungszweck, gebucht, betrag, "
                                  "scheck_art, buchdatum) FROM STDIN");
    if (PQresultStatus(copy) != PGRES_COPY_IN) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    PQclear(copy);
    std::mt19937 random(1997);
    QByteArray data;
    for (int i = 0; i < Checks; ++i) {
        char line[200];
        const int y = 1990 + static_cast<int>(random() % 30), m = 1 + static_cast<int>(random() % 12),
                  d = 1 + static_cast<int>(random() % 28);
        const bool booked = random() % 3 != 0;
        const int number = static_cast<int>(random() % 1000000);
        const double amount = static_cast<double>(random() % 100000) / 100.0;
        const int type = 1 + static_cast<int>(random() % 3);
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
        std::snprintf(line, sizeof line, "%s\t%d\tVerwendungszweck Nummer %d fuer den Monat\t%s\t%.2f\t%d\t%s\n", date,
                      number, i, booked ? "Ja" : "Nein", amount, type, booked ? date : "\\N");
        data += line;
    }
    PQputCopyData(conn, data.constData(), static_cast<int>(data.size()));
    PQputCopyEnd(conn, nullptr);
    PQclear(PQgetResult(conn));
    // As autovacuum leaves a table after a bulk load: statistics, and the
    // visibility map an index-only scan needs.
    PQclear(rawExec(conn, "VACUUM ANALYZE scheck"));
}

// What a cursor that reads on demand needs of the server: the identities in
// the order, and the records of the first screen.
long long rawOrderAndFirstScreen(PGconn *conn, const char *orderBy)
{
    const QByteArray sql = QByteArray("SELECT id FROM scheck ORDER BY ") + orderBy + " NULLS FIRST, id";
    PGresult *result = rawExec(conn, sql.constData());
    // The identities kept as numbers, as any cursor over them keeps them.
    std::vector<long long> ids;
    ids.reserve(static_cast<size_t>(PQntuples(result)));
    for (int r = 0; r < PQntuples(result); ++r)
        ids.push_back(std::strtoll(PQgetvalue(result, r, 0), nullptr, 10));
    PQclear(result);
    QByteArray array = "{";
    for (size_t r = 0; r < ids.size() && r < 64; ++r)
        array += (r ? "," : "") + QByteArray::number(ids[r]);
    array += '}';
    long long sink = static_cast<long long>(ids.size());
    const char *values[] = {array.constData()};
    PGresult *screen = rawExec(conn, "SELECT * FROM scheck WHERE id = ANY($1::bigint[])", 1, values);
    for (int r = 0; r < PQntuples(screen); ++r)
        sink += PQgetlength(screen, r, 3);
    PQclear(screen);
    return sink;
}

// Every column of every row in the order, as a plain program reads them.
long long rawEveryRow(PGconn *conn)
{
    PGresult *all = rawExec(conn, "SELECT * FROM scheck ORDER BY ausstelldatum NULLS FIRST, id");
    long long sink = 0;
    for (int r = 0; r < PQntuples(all); ++r)
        sink += PQgetlength(all, r, 3);
    PQclear(all);
    return sink;
}

// The open balance through a statement prepared once, as a program that runs
// it at every move would.
double rawOpenBalance(PGconn *conn)
{
    static bool prepared = false;
    if (!prepared) {
        PQclear(PQprepare(conn, "raw_balance", "SELECT SUM(betrag) FROM scheck WHERE gebucht = 'Nein'", 0, nullptr));
        prepared = true;
    }
    PGresult *sum = PQexecPrepared(conn, "raw_balance", 0, nullptr, nullptr, nullptr, 0);
    const double value = std::atof(PQgetvalue(sum, 0, 0));
    PQclear(sum);
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString reason = testsupport::PrivatePostgres::unavailableReason();
    if (!reason.isEmpty()) {
        std::printf("bench_server: skipped, %s\n", qPrintable(reason));
        return 0;
    }
    testsupport::PrivatePostgres server;
    testsupport::PrivatePostgresOptions options;
    options.durable = true;
    QString why;
    if (!server.start(&why, options)) {
        std::fprintf(stderr, "private server: %s\n", qPrintable(why));
        return 1;
    }
    const QString uri = server.uri();
    testsupport::makeServerCheckbook(uri);
    PGconn *raw = rawConnect(uri);
    fill(raw);
    std::printf("%d checks on the private server %s\n", Checks, qPrintable(server.socketDir()));
    volatile long long sink = 0;

    // The program's connection stays while a dataset holds it, as in the program.
    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(uri);

    // Opening the register in issue date order.
    {
        const double wholeMs = median(5, [&] { sink = sink + rawEveryRow(raw); });
        TTable table(QStringLiteral("Tbl_Scheck"));
        table.SetDatabaseName(uri);
        table.SetTableName(ScheckFileName());
        table.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
        // Alternating, so that both meet the same load of the machine.
        std::vector<double> rawTimes, ourTimes;
        for (int i = 0; i < 21; ++i) {
            rawTimes.push_back(best(1, [&] { sink = sink + rawOrderAndFirstScreen(raw, "ausstelldatum"); }));
            ourTimes.push_back(best(1, [&] {
                table.Open();
                sink = sink + table.FieldByName(QStringLiteral("Verwendungszweck"))->AsString().size();
            }));
            table.Close();
        }
        std::sort(rawTimes.begin(), rawTimes.end());
        std::sort(ourTimes.begin(), ourTimes.end());
        const double rawMs = rawTimes[rawTimes.size() / 2];
        const double oursMs = ourTimes[ourTimes.size() / 2];
        report("server: open Tbl_Scheck, 100000 rows in order (raw: every row read)", oursMs, wholeMs);
        report("server: open Tbl_Scheck, 100000 rows in order (raw: the ids in order and the first screen), limit 1.25",
               oursMs, rawMs);
    }

    // The open balance per move: the query run at every move (no result
    // reused), against the same SUM through libpq, alternating; then as the
    // program runs it, reusing a result no commit has changed.
    {
        const int moves = 20;
        h.Tbl_Scheck.First();
        h.SQL_Schecks.ReuseUnchangedResult = false;
        bool forward = true;
        double lastRaw = 0;
        // Paired rounds, each raw then ours: a machine whose load drifts
        // meets both alike; the median of the rounds' ratios is reported.
        std::vector<double> rawRounds, ourRounds, ratios;
        const int rounds = 15;
        const int executionsBefore = h.SQL_Schecks.ExecutionCount();
        for (int round = 0; round < rounds; ++round) {
            rawRounds.push_back(best(1, [&] {
                for (int i = 0; i < moves; ++i)
                    lastRaw = rawOpenBalance(raw);
            }));
            ourRounds.push_back(best(1, [&] {
                for (int i = 0; i < moves; ++i)
                    forward ? h.Tbl_Scheck.Next() : h.Tbl_Scheck.Prior();
                forward = !forward;
            }));
            ratios.push_back(ourRounds.back() / rawRounds.back());
        }
        if (h.SQL_Schecks.ExecutionCount() - executionsBefore != rounds * moves
            || std::abs(h.SQL_SchecksSumme->AsFloat() - lastRaw) > 0.005) {
            std::fprintf(stderr, "open balance differs: %f against %f, %d runs\n", h.SQL_SchecksSumme->AsFloat(), lastRaw,
                         h.SQL_Schecks.ExecutionCount() - executionsBefore);
            return 1;
        }
        std::sort(rawRounds.begin(), rawRounds.end());
        std::sort(ourRounds.begin(), ourRounds.end());
        std::sort(ratios.begin(), ratios.end());
        const double rawMs = rawRounds[rawRounds.size() / 2];
        const double everyMs = ourRounds[ourRounds.size() / 2];
        std::printf("server: 20 moves, open balance run every time, limit 1.05 per move: ours %.2f ms, raw %.2f ms "
                    "(medians), ratio %.2f (median of %d paired rounds, %.2f to %.2f)\n",
                    everyMs, rawMs, ratios[ratios.size() / 2], rounds, ratios.front(), ratios.back());
        std::fflush(stdout);
        h.SQL_Schecks.ReuseUnchangedResult = true;
        const double reusedMs = best(3, [&] {
            for (int i = 0; i < moves; ++i)
                forward ? h.Tbl_Scheck.Next() : h.Tbl_Scheck.Prior();
            forward = !forward;
        });
        report("server: 20 moves with open balance refresh (result reused)", reusedMs, rawMs);
    }

    // One durable post of a changed check: one commit the server has synced.
    {
        TTable table(QStringLiteral("Tbl"));
        table.SetDatabaseName(uri);
        table.SetTableName(ScheckFileName());
        table.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
        table.Open();
        table.MoveBy(Checks / 2);
        TField *amount = table.FieldByName(QStringLiteral("Betrag"));
        int n = 0;
        auto oursPost = [&] {
            table.Edit();
            amount->SetAsFloat(++n);
            table.Post();
        };
        PQclear(PQprepare(raw, "raw_update",
                          "UPDATE scheck SET ausstelldatum = $1, schecknummer = $2, verwendungszweck = $3, "
                          "gebucht = $4, betrag = $5, scheck_art = $6, buchdatum = $7, konto = $8 WHERE id = $9",
                          9, nullptr));
        auto rawPost = [&] {
            const QByteArray value = QByteArray::number(++n);
            const char *values[] = {"2001-02-03", "4711", "Verwendungszweck", "Nein", value.constData(), "1",
                                    nullptr, nullptr, "4711"};
            PGresult *result = PQexecPrepared(raw, "raw_update", 9, values, nullptr, nullptr, 0);
            PQclear(result);
        };
        // Alternating, so that both meet the same disk; the best of many,
        // since a commit takes a fraction of a millisecond here.
        double oursMs = 1e300, rawMs = 1e300;
        for (int i = 0; i < 200; ++i) {
            oursMs = std::min(oursMs, best(1, oursPost));
            rawMs = std::min(rawMs, best(1, rawPost));
        }
        report("server: 1 durable post of a changed check (raw: updated by id alone), limit 1.1", oursMs, rawMs);
    }

    // The idle change check: every dataset of the bound checkbook asked
    // once, against one raw look at the notification socket.
    {
        PQclear(rawExec(raw, "LISTEN talvero"));
        const double rawMs = best(5, [&] {
            for (int i = 0; i < 1000; ++i) {
                PQconsumeInput(raw);
                while (PGnotify *notice = PQnotifies(raw))
                    PQfreemem(notice);
            }
        });
        const double oursMs = best(5, [&] {
            for (int i = 0; i < 1000; ++i)
                sink = sink + static_cast<long long>(book.Monitor.CheckNow().size());
        });
        std::printf("server: idle change check of the bound checkbook: ours %.4f ms, raw %.4f ms (one look at the "
                    "socket), limit 0.1 ms\n",
                    oursMs / 1000, rawMs / 1000);
    }

    // From a commit in another program to the reread here: the other
    // program commits through its own connection, this one waits in its
    // event loop with the change monitor running, as the program does.
    {
        book.Monitor.Start();
        QCoreApplication::processEvents();
        std::vector<double> latencies;
        TField *purpose = h.Tbl_ScheckVerwendungszweck;
        h.Tbl_Scheck.First();
        for (int i = 0; i < 21; ++i) {
            const QByteArray text = "Zweck " + QByteArray::number(i);
            const char *values[] = {text.constData()};
            // The first check in the order, whose record the register shows.
            QElapsedTimer clock;
            PGresult *result = PQexecParams(raw,
                                            "UPDATE scheck SET verwendungszweck = $1, version = version + 1 WHERE id = "
                                            "(SELECT id FROM scheck ORDER BY ausstelldatum NULLS FIRST, id LIMIT 1)",
                                            1, nullptr, values, nullptr, nullptr, 0);
            clock.start();
            PQclear(result);
            while (purpose->AsString() != QString::fromUtf8(text) && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            latencies.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("server: commit in another program to the reread here: median %.1f ms, worst %.1f ms of %zu, "
                    "limit median 100 ms\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size());
        book.Monitor.Stop();
    }

    PQfinish(raw);
    book.CloseCheckbookDatasets();
    return 0;
}
