// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine against SQLite's C API on a checkbook of 100,000 checks:
// opening the register, moving with the open balance following, one durable
// post, switching the order, the idle check for other programs' commits.
// Each line compares our work with the same work done straight through
// sqlite3 in the same run.
#include "bench/benchcommon.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace bench;

namespace {

// What a cursor that reads on demand needs of the file: the row ids in the
// order, and the records of the first screen.
long long rawOrderAndFirstScreen(sqlite3 *db, const char *orderBy)
{
    const QByteArray sql = QByteArray("SELECT rowid FROM Scheck ORDER BY ") + orderBy + ", rowid";
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db);
    std::vector<long long> ids;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_stmt *fetch = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT rowid, * FROM Scheck WHERE rowid = ?1", -1, &fetch, nullptr), db);
    long long sink = static_cast<long long>(ids.size());
    for (size_t i = 0; i < ids.size() && i < 64; ++i) {
        sqlite3_bind_int64(fetch, 1, ids[i]);
        if (sqlite3_step(fetch) == SQLITE_ROW)
            sink += sqlite3_column_bytes(fetch, 3);
        sqlite3_reset(fetch);
    }
    sqlite3_finalize(fetch);
    return sink;
}

double rawSum(sqlite3_stmt *stmt)
{
    double sum = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sum = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
    return sum;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    CreateDefaultCheckbook(dir.path());
    const QString file = dir.filePath(ScheckFileName());
    fill(file);
    std::printf("%d checks in %s\n", Checks, qPrintable(file));

    sqlite3 *raw = rawOpen(file);
    volatile long long sink = 0;

    // Opening the register in issue date order: against a plain program
    // reading every check, and against one reading what we read, the row
    // ids in order and the first screen's records.
    {
        // All open the file afresh, as opening a table does.
        const double wholeMs = median(5, [&] {
            sqlite3 *db = rawOpen(file);
            sink = sink + rawSelect(db, "Ausstelldatum");
            sqlite3_close(db);
        });
        const double rawMs = median(5, [&] {
            sqlite3 *db = rawOpen(file);
            sink = sink + rawOrderAndFirstScreen(db, "Ausstelldatum");
            sqlite3_close(db);
        });
        TTable table(QStringLiteral("Tbl_Scheck"));
        table.SetDatabaseName(dir.path());
        table.SetTableName(ScheckFileName());
        table.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
        const double oursMs = median(5, [&] { table.Open(); }, [&] { table.Close(); });
        report("open Tbl_Scheck, 100000 rows in order (raw: every row read)", oursMs, wholeMs);
        report("open Tbl_Scheck, 100000 rows in order (raw: the ids in order and the first screen)", oursMs, rawMs);
        // The open shows the first and last rows at once and reads the whole
        // order meanwhile: here it is waited for, by a move to the middle.
        const double wholeOrderMs = median(
            5,
            [&] {
                table.Open();
                table.MoveBy(Checks / 2);
                sink = sink + table.FieldByName(QStringLiteral("Schecknummer"))->AsInteger();
            },
            [&] { table.Close(); });
        report("open Tbl_Scheck and move to its middle (raw: the ids in order and the first screen)", wholeOrderMs,
               rawMs);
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
                rawTotal += rawSum(sum);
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
        report("1000 moves with open balance refresh (result reused)", oursMs, rawMs);

        // Ours and raw by turns, a hundred runs each, so that a machine that
        // slows down or speeds up meanwhile weighs on both alike.
        h.SQL_Schecks.ReuseUnchangedResult = false;
        double everyMs = 0;
        double rawEveryMs = 0;
        for (int round = 0; round < 10; ++round) {
            rawEveryMs += best(1, [&] {
                for (int i = 0; i < 100; ++i)
                    rawTotal += rawSum(sum);
            });
            everyMs += best(1, [&] {
                for (int i = 0; i < 100; ++i)
                    h.Tbl_Scheck.Prior();
            });
        }
        report("1000 moves, open balance run every time", everyMs, rawEveryMs);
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
        report("1 durable post of a changed check (raw: updated by row id alone)", oursMs, rawMs);
    }

    // Switching the order of the register: the ids in the other order and
    // the first screen.
    {
        bool byNumber = false;
        double rawMs = 1e300, oursMs = 1e300;
        for (int i = 0; i < 6; ++i) {
            rawMs = std::min(rawMs, best(1, [&] {
                sink = sink + rawOrderAndFirstScreen(raw, byNumber ? "Ausstelldatum" : "Schecknummer");
            }));
            oursMs = std::min(oursMs, best(1, [&] {
                byNumber = !byNumber;
                h.Tbl_Scheck.SetIndexFieldNames(byNumber ? QStringLiteral("Schecknummer")
                                                         : QStringLiteral("Ausstelldatum"));
                sink = sink + h.Tbl_ScheckSchecknummer->AsInteger();
            }));
        }
        report("switch the order (raw: the ids in the other order and the first screen)", oursMs, rawMs);
    }

    // The idle check for another program's commits: every dataset of the
    // bound checkbook asked once, against one raw data_version.
    {
        sqlite3_stmt *version = nullptr;
        check(sqlite3_prepare_v2(raw, "PRAGMA data_version", -1, &version, nullptr), raw);
        const double rawMs = best(5, [&] {
            for (int i = 0; i < 1000; ++i) {
                sqlite3_step(version);
                sink = sink + sqlite3_column_int64(version, 0);
                sqlite3_reset(version);
            }
        });
        sqlite3_finalize(version);
        const double oursMs = best(5, [&] {
            for (int i = 0; i < 1000; ++i)
                sink = sink + static_cast<long long>(book.Monitor.CheckNow().size());
        });
        std::printf("idle change check of the bound checkbook: ours %.4f ms, raw %.4f ms (one data_version), "
                    "limit 0.1 ms\n",
                    oursMs / 1000, rawMs / 1000);
    }

    sqlite3_finalize(sum);
    sqlite3_close(raw);
    return 0;
}
