// SPDX-License-Identifier: GPL-3.0-or-later
// The register's search on a checkbook of 100,000 checks, typed a key at a
// time: the check table filtered for each keystroke (its rows in order, the
// number of all checks and the sum of those shown) against the same rows,
// count and sum straight through SQLite, the words looked for with LIKE in
// the number, the purpose, and the amount and the date rendered in SQL. Both
// must give the same rows, or the benchmark fails. Then the same keys typed
// into the search field of the main window, each until the register is
// repainted, against the SQL search alone.
#include "bench/benchcommon.h"
#include "boundwidgets/dbgrid.h"
#include "register/registersearch.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "store/checksearch.h"
#include "dates/regional.h"
#include "tables/rowfilter.h"

#include <QApplication>
#include <QTest>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace bench;

namespace {

// What one keystroke shows: the checks found in the register's order, how
// many checks there are, the sum of those found.
struct Shown {
    std::vector<qint64> ids;
    qint64 all = 0;
    double sum = 0;
};

// The same search in SQL: each word in one of the four texts, the amount as
// the register shows it under German settings ("123,45 €"; the amounts of
// the benchmark's checks stay below 1000, so there is no grouping to
// render) and the date as dd.mm.yyyy. LIKE folds ASCII case as we do, and
// the texts are ASCII. The fastest plan we found, the one we use: the rows
// found in one pass over the table in the order of the file, the order
// from the index alone, the ones found kept from it. (The rows read through
// the index in order, with the words in the same statement, take three
// times as long: each row is looked up in the table.)
Shown rawSearch(sqlite3 *db, const QString &typed)
{
    const QStringList words = SearchWords(typed);
    QByteArray where;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray p = "?" + QByteArray::number(i + 1);
        where += (i ? " AND " : " WHERE ") + QByteArray("(Schecknummer LIKE ") + p + " OR Verwendungszweck LIKE " + p
            + " OR replace(printf('%.2f', Betrag), '.', ',') || ' €' LIKE " + p
            + " OR strftime('%d.%m.%Y', Ausstelldatum) LIKE " + p + ")";
    }
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, ("SELECT rowid, Betrag FROM Scheck" + where).constData(), -1, &stmt, nullptr), db);
    std::vector<QByteArray> patterns;
    for (qsizetype i = 0; i < words.size(); ++i) {
        patterns.push_back("%" + words[i].toUtf8() + "%");
        sqlite3_bind_text(stmt, static_cast<int>(i) + 1, patterns.back().constData(), -1, SQLITE_STATIC);
    }
    Shown shown;
    std::vector<bool> found;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto id = static_cast<size_t>(sqlite3_column_int64(stmt, 0));
        if (id >= found.size())
            found.resize(id + 1 + id / 2);
        found[id] = true;
        shown.sum += sqlite3_column_double(stmt, 1);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_prepare_v2(db, "SELECT rowid FROM Scheck ORDER BY Ausstelldatum, rowid", -1, &stmt, nullptr), db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto id = static_cast<size_t>(sqlite3_column_int64(stmt, 0));
        ++shown.all;
        if (id < found.size() && found[id])
            shown.ids.push_back(static_cast<qint64>(id));
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    return shown;
}

Shown oursSearch(TTable &checks, const QString &typed)
{
    checks.SetFilter(CheckSearchFilter(checks, typed));
    Shown shown;
    shown.ids.reserve(static_cast<size_t>(checks.RecordCount()));
    for (int row = 0; row < checks.RecordCount(); ++row)
        shown.ids.push_back(checks.RowKey(row));
    shown.all = checks.FilterTotals().rows;
    shown.sum = checks.FilterTotals().sum;
    return shown;
}

// Every prefix of each text, as the keys come.
QStringList keystrokes(const QStringList &texts)
{
    QStringList typed;
    for (const QString &text : texts) {
        for (qsizetype n = 1; n <= text.size(); ++n)
            typed << text.left(n);
    }
    return typed;
}

} // namespace

double middleOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The keys typed into the main window's search field: the median over
// rounds of the whole typing, per key, each key until the register shows
// its checks repainted, and the slowest key's median; against the SQL
// search of each key alone, in turns.
void typedIntoTheWindow(const QString &directory, sqlite3 *raw, const QStringList &texts)
{
    TalveroProgram program;
    program.Hauptfenster->hooks().setProgramDirectory = [directory](AppState &state) {
        state.programDirectory = directory;
        state.checkbookDirectory = directory;
    };
    program.Hauptfenster->show();
    QCoreApplication::processEvents();
    TRegisterSearch &search = *program.Search;
    TDBGrid *grid = program.DBGrid1;
    TTable &checks = program.Book->Hauptfenster.Tbl_Scheck;
    constexpr int Rounds = 5;
    std::vector<double> oursTotals, rawTotals;
    qsizetype allKeys = 0;
    for (const QString &text : texts)
        allKeys += text.size();
    std::vector<std::vector<double>> perKey(static_cast<size_t>(allKeys));
    volatile size_t sink = 0;
    int keys = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            double total = 0;
            keys = 0;
            for (qsizetype t = 0; t < texts.size(); ++t) {
                search.Clear();
                search.setFocus();
                QCoreApplication::processEvents();
                for (qsizetype n = 1; n <= texts[t].size(); ++n) {
                    const QChar key = texts[t].at(n - 1);
                    const QStringList words = SearchWords(texts[t].left(n));
                    const double ms = median(1, [&] {
                        if (oursNow) {
                            QTest::keyClick(&search, key.toLatin1());
                            // The search is taken up once the key is handled.
                            for (int pass = 0; pass < 100 && checks.Filter().words != words; ++pass)
                                QCoreApplication::processEvents();
                            grid->viewport()->repaint();
                        } else {
                            sink = sink + rawSearch(raw, texts[t].left(n)).ids.size();
                        }
                    });
                    if (oursNow && checks.Filter().words != words) {
                        std::fprintf(stderr, "the window did not search for '%s' (field '%s', words '%s')\n", qPrintable(texts[t].left(n)), qPrintable(search.text()), qPrintable(checks.Filter().words.join(u'|')));
                        std::exit(1);
                    }
                    total += ms;
                    if (oursNow)
                        perKey[static_cast<size_t>(keys)].push_back(ms);
                    ++keys;
                }
            }
            (oursNow ? oursTotals : rawTotals).push_back(total);
        }
    }
    double worst = 0;
    for (const auto &times : perKey)
        worst = std::max(worst, middleOf(times));
    report("a key typed into the search field of the main window, until repainted (raw: the SQL search alone)",
           middleOf(oursTotals) / keys, middleOf(rawTotals) / keys);
    std::printf("slowest key in the window: %.2f ms (limit 100 ms)\n", worst);
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    ScopedMessageBoxResponder noBoxes([](const MessageBoxRequest &request) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(request.text));
        return MessageBoxAnswer::Ok;
    });
    QTemporaryDir dir;
    CreateDefaultCheckbook(dir.path());
    const QString file = dir.filePath(ScheckFileName());
    fill(file);
    std::printf("%d checks in %s\n", Checks, qPrintable(file));

    Checkbook book;
    book.BindCheckbook(dir.path());
    TTable &checks = book.Hauptfenster.Tbl_Scheck;
    sqlite3 *raw = rawOpen(file);

    // A purpose word and a number, an amount, a month of a year.
    const QStringList texts = {QStringLiteral("Nummer 4711"), QStringLiteral("50,50"), QStringLiteral("03.1999")};
    const QStringList typed = keystrokes(texts);

    // Both give the same rows, count and sum for every keystroke.
    for (const QString &text : typed) {
        const Shown ours = oursSearch(checks, text);
        const Shown plain = rawSearch(raw, text);
        if (ours.ids != plain.ids || ours.all != plain.all || std::fabs(ours.sum - plain.sum) > 0.005) {
            std::fprintf(stderr, "'%s': ours %zu checks of %lld, sum %.2f; raw %zu of %lld, sum %.2f\n",
                         qPrintable(text), ours.ids.size(), static_cast<long long>(ours.all), ours.sum,
                         plain.ids.size(), static_cast<long long>(plain.all), plain.sum);
            return 1;
        }
    }

    // Rounds of the whole typing, ours and raw taking turns (which one goes
    // first alternates), so that both meet the same load of the machine.
    constexpr int Rounds = 7;
    std::vector<double> oursTotals, rawTotals;
    std::vector<std::vector<double>> oursPerKey(static_cast<size_t>(typed.size()));
    volatile size_t sink = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            checks.SetFilter(TRowFilter());
            double total = 0;
            for (qsizetype k = 0; k < typed.size(); ++k) {
                const double ms = median(1, [&] {
                    sink = sink + (oursNow ? oursSearch(checks, typed[k]) : rawSearch(raw, typed[k])).ids.size();
                });
                total += ms;
                if (oursNow)
                    oursPerKey[static_cast<size_t>(k)].push_back(ms);
            }
            (oursNow ? oursTotals : rawTotals).push_back(total);
        }
    }
    const auto middle = middleOf;
    const double keys = static_cast<double>(typed.size());
    double slowest = 0;
    qsizetype slowestKey = 0;
    for (qsizetype k = 0; k < typed.size(); ++k) {
        const double ms = middle(oursPerKey[static_cast<size_t>(k)]);
        if (ms > slowest) {
            slowest = ms;
            slowestKey = k;
        }
    }
    report("search in the register, per keystroke (100000 checks, median of rounds)", middle(oursTotals) / keys,
           middle(rawTotals) / keys);
    std::printf("slowest keystroke: '%s' %.2f ms\n", qPrintable(typed[slowestKey]), slowest);
    std::fflush(stdout);
    book.CloseCheckbookDatasets();

    typedIntoTheWindow(dir.path(), raw, texts);
    sqlite3_close(raw);
    return 0;
}
