// The table engine against SQLite's C API on a checkbook of 100,000 checks:
// opening the register, moving with the open balance following, one durable
// post, switching the order. Each line compares our work with the same work
// done straight through sqlite3 in the same run.
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "dateedit/regional.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Checks = 100000;

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3 *rawOpen(const QString &file)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    return db;
}

void fill(const QString &file)
{
    sqlite3 *db = rawOpen(file);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                             "Scheck_art, Buchdatum, Konto) VALUES (?, ?, ?, ?, ?, ?, ?, NULL)",
                             -1, &stmt, nullptr),
          db);
    std::mt19937 random(1997);
    for (int i = 0; i < Checks; ++i) {
        char date[16], purpose[64];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1990 + static_cast<int>(random() % 30),
                      1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28));
        std::snprintf(purpose, sizeof purpose, "Verwendungszweck Nummer %d fuer den Monat", i);
        const bool booked = random() % 3 != 0;
        sqlite3_bind_text(stmt, 1, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, static_cast<int>(random() % 1000000));
        sqlite3_bind_text(stmt, 3, purpose, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, booked ? "Ja" : "Nein", -1, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 5, static_cast<double>(random() % 100000) / 100.0);
        sqlite3_bind_int(stmt, 6, 1 + static_cast<int>(random() % 3));
        if (booked)
            sqlite3_bind_text(stmt, 7, date, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, 7);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Reads every column of every row as the engine does, keeping nothing.
long long rawSelect(sqlite3 *db, const char *orderBy)
{
    const QByteArray sql = QByteArray("SELECT rowid, Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                                      "Scheck_art, Buchdatum, Konto FROM Scheck ORDER BY ")
        + orderBy + ", rowid";
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db);
    long long sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sink += sqlite3_column_int64(stmt, 0);
        for (int c = 1; c <= 8; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                sink += static_cast<long long>(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_bytes(stmt, c) + sqlite3_column_text(stmt, c)[0];
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return sink;
}

double rawSum(sqlite3 *db, sqlite3_stmt *stmt)
{
    double sum = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sum = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
    (void)db;
    return sum;
}

// The best of several runs, in milliseconds; prepare runs untimed before each.
double best(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    double bestMs = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        bestMs = std::min(bestMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return bestMs;
}

void report(const char *name, double ours, double raw)
{
    std::printf("%s: ours %.2f ms, raw %.2f ms, ratio %.2f\n", name, ours, raw, ours / raw);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    CreateDefaultCheckbook(dir.path());
    const QString file = dir.filePath(QStringLiteral("SCHECK.DB"));
    fill(file);
    std::printf("%d checks in %s\n", Checks, qPrintable(file));

    sqlite3 *raw = rawOpen(file);
    volatile long long sink = 0;

    // Opening the register: every check read in issue date order.
    {
        // Both open the file afresh, as opening a table does.
        const double rawMs = best(5, [&] {
            sqlite3 *db = rawOpen(file);
            sink = sink + rawSelect(db, "Ausstelldatum");
            sqlite3_close(db);
        });
        TTable table(QStringLiteral("Tbl_Scheck"));
        table.SetDatabaseName(dir.path());
        table.SetTableName(ScheckFileName());
        table.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
        const double oursMs = best(5, [&] { table.Open(); }, [&] { table.Close(); });
        report("open Tbl_Scheck (100000 rows in order)", oursMs, rawMs);
    }

    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(dir.path());
    sqlite3_stmt *sum = nullptr;
    check(sqlite3_prepare_v2(raw, "SELECT SUM(Betrag) As Summe FROM Scheck WHERE Gebucht='Nein'", -1, &sum, nullptr), raw);

    // 1,000 moves, each followed by the open balance.
    {
        double rawTotal = 0;
        const double rawMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i)
                rawTotal += rawSum(raw, sum);
        });
        h.Tbl_Scheck.First();
        const double oursMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i)
                h.Tbl_Scheck.Next();
        });
        if (std::abs(h.SQL_SchecksSumme->AsFloat() - rawTotal / 1000) > 0.005) {
            std::fprintf(stderr, "open balance differs\n");
            return 1;
        }
        report("1000 moves with open balance refresh", oursMs, rawMs);

        h.SQL_Schecks.ReuseUnchangedResult = false;
        const double everyMs = best(1, [&] {
            for (int i = 0; i < 1000; ++i)
                h.Tbl_Scheck.Prior();
        });
        report("1000 moves, open balance run every time", everyMs, rawMs);
        h.SQL_Schecks.ReuseUnchangedResult = true;
    }

    // One durable post of a changed check (one commit with synchronous=FULL).
    {
        TTable table(QStringLiteral("Tbl"));
        table.SetDatabaseName(dir.path());
        table.SetTableName(ScheckFileName());
        table.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
        table.Open();
        table.MoveBy(Checks / 2);
        TField *amount = table.FieldByName(QStringLiteral("Betrag"));
        sqlite3_stmt *update = nullptr;
        check(sqlite3_prepare_v2(raw, "UPDATE Scheck SET Ausstelldatum = ?1, Schecknummer = ?2, Verwendungszweck = ?3, "
                                      "Gebucht = ?4, Betrag = ?5, Scheck_art = ?6, Buchdatum = ?7, Konto = ?8 "
                                      "WHERE rowid = ?9",
                                 -1, &update, nullptr),
              raw);
        int n = 0;
        auto oursPost = [&] {
            table.Edit();
            amount->SetAsFloat(++n);
            table.Post();
        };
        auto rawPost = [&] {
            check(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), raw);
            sqlite3_bind_text(update, 1, "2001-02-03", -1, SQLITE_STATIC);
            sqlite3_bind_int(update, 2, 4711);
            sqlite3_bind_text(update, 3, "Verwendungszweck", -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 4, "Nein", -1, SQLITE_STATIC);
            sqlite3_bind_double(update, 5, ++n);
            sqlite3_bind_int(update, 6, 1);
            sqlite3_bind_null(update, 7);
            sqlite3_bind_null(update, 8);
            sqlite3_bind_int64(update, 9, 4711);
            check(sqlite3_step(update), raw);
            sqlite3_reset(update);
            check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw);
        };
        // Alternating, so that both meet the same disk.
        double oursMs = 1e300, rawMs = 1e300;
        for (int i = 0; i < 30; ++i) {
            oursMs = std::min(oursMs, best(1, oursPost));
            rawMs = std::min(rawMs, best(1, rawPost));
        }
        sqlite3_finalize(update);
        report("1 durable post of a changed check", oursMs, rawMs);
    }

    // Switching the order of the register.
    {
        const double rawMs = best(5, [&] { sink = sink + rawSelect(raw, "Schecknummer"); });
        bool byNumber = false;
        const double oursMs = best(5, [&] {
            byNumber = !byNumber;
            h.Tbl_Scheck.SetIndexFieldNames(byNumber ? QStringLiteral("Schecknummer") : QStringLiteral("Ausstelldatum"));
        });
        report("switch the order", oursMs, rawMs);
    }

    sqlite3_finalize(sum);
    sqlite3_close(raw);
    return 0;
}
