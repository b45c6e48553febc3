// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: a checkbook filled with 100,000 checks straight
// through SQLite, the raw reading of the same rows, best-of timing and the
// one-line report "NAME: ours X ms, raw Y ms, ratio Z".
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace bench {

constexpr int Checks = 100000;

inline void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline sqlite3 *rawOpen(const QString &file)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    return db;
}

// Fills the SCHECK.DB at file with count checks of random dates, numbers,
// amounts and types, a third of them open.
inline void fill(const QString &file, int count = Checks)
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
    for (int i = 0; i < count; ++i) {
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

// Reads every column of every row in the given order, keeping nothing.
inline long long rawSelect(sqlite3 *db, const char *orderBy)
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

// The best of several runs, in milliseconds; prepare runs untimed before each.
inline double best(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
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

// The median of several runs, in milliseconds; prepare and cleanup run
// untimed around each.
inline double median(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {},
                     const std::function<void()> &cleanup = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (cleanup)
            cleanup();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The first rows of the register straight through SQLite: every column of
// the first count rows in the order given.
inline long long rawFirstRows(sqlite3 *db, const char *orderBy, int count)
{
    const QByteArray sql = QByteArray("SELECT rowid, Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                                      "Scheck_art, Buchdatum, Konto FROM Scheck ORDER BY ")
        + orderBy + ", rowid LIMIT " + QByteArray::number(count);
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db);
    long long sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c <= 8; ++c)
            sink += sqlite3_column_bytes(stmt, c);
    }
    sqlite3_finalize(stmt);
    return sink;
}

// The open balance straight through SQLite.
inline double rawOpenBalance(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT SUM(Betrag) FROM Scheck WHERE Gebucht='Nein'", -1, &stmt, nullptr), db);
    double sum = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sum = sqlite3_column_double(stmt, 0);
    sqlite3_finalize(stmt);
    return sum;
}

// Peak and present resident memory of this process in MB (VmHWM, and of
// the present the part that is the process's own, RssAnon).
struct Memory {
    double peak = 0;
    double own = 0;
};

inline Memory memoryOfThisProcess()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmHWM:")
            m.peak = parts[1].toDouble() / 1024;
        else if (parts[0] == "RssAnon:")
            m.own = parts[1].toDouble() / 1024;
    }
    return m;
}

inline void report(const char *name, double ours, double raw)
{
    std::printf("%s: ours %.2f ms, raw %.2f ms, ratio %.2f\n", name, ours, raw, ours / raw);
    std::fflush(stdout);
}

} // namespace bench
