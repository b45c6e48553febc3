// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window on a checkbook of 100,000 checks over 24 months: from
// show() until its chart is painted, after another program changed the
// checkbook (so every query runs) and unchanged (the results reused),
// against the same sums read raw through SQLite and added up in place. The
// window must be drawn within 300 ms; the two must give the same figures.
#include "bench/benchcommon.h"
#include "chart/diagramm.h"
#include "dates/datetime.h"
#include "dates/regional.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include <QApplication>
#include <QChartView>
#include <QTemporaryDir>

#include <cmath>
#include <map>

using namespace bench;

namespace {

// Writes a reproducible checkbook with fillOverMonths and has rawSums compute each type's amounts
// per month and the open balance at each month's end. Then it shows and hides one TDiagramm over
// the same file while PaintCounter tells when the chart was painted. sameFigures compares the
// chart's sums with the raw ones between the two timings of the window. Everything hangs on this
// fixed day: the generator counts back from it, rawSums derives its months from it and main sets
// the clock to it, so all three must keep using the same date.
const QDate BenchToday(2026, 6, 15);
constexpr int Months = 24;
constexpr double LimitMs = 300.0;

// 100,000 checks: four in five issued in the 24 months, the others in the
// three years before; a third open, the others booked up to 60 days later.
void fillOverMonths(const QString &file)
{
    sqlite3 *db = rawOpen(file);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                             "Scheck_art, Buchdatum, Konto) VALUES (?, ?, ?, ?, ?, ?, ?, NULL)",
                             -1, &stmt, nullptr),
          db);
    // A fixed seed gives the same checkbook on every run, so times and figures can be compared
    // between runs.
    std::mt19937 random(2026);
    for (int i = 0; i < Checks; ++i) {
        // The rarer branch gives 730 to 1824 days back, the other 0 to 729. With 15 June 2026 as
        // today, 729 days back is 16 June 2024, so a few of the recent checks also lie before the
        // first month, July 2024, and enter only the opening balance.
        const int back = random() % 5 == 0 ? 730 + static_cast<int>(random() % 1095) : static_cast<int>(random() % 730);
        const QDate issued = BenchToday.addDays(-back);
        const bool booked = random() % 3 != 0;
        const QByteArray date = issued.toString(Qt::ISODate).toLatin1();
        // Capped at today, so no check is booked in the future. The day is drawn for open checks
        // too, which keeps the number of draws per check constant.
        const QByteArray bookedOn = std::min(issued.addDays(random() % 60), BenchToday).toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(stmt, 1, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, i + 1);
        sqlite3_bind_text(stmt, 3, "Verwendungszweck eines Schecks", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, booked ? "Ja" : "Nein", -1, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 5, static_cast<double>(random() % 100000) / 100.0);
        sqlite3_bind_int(stmt, 6, 1 + static_cast<int>(random() % 3));
        // sqlite3_reset keeps the bindings, so an open check must bind NULL itself; otherwise it
        // would carry the booking day of the check before it.
        if (booked)
            sqlite3_bind_text(stmt, 7, bookedOn.constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, 7);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The raw figures: type -> per month, and the open amount per month's end.
struct RawSums {
    // Keyed by Scheck_art. A type gets an entry only when one of its checks was issued within the
    // 24 months, and its vector then has Months elements.
    std::map<int, std::vector<double>> amounts;
    std::vector<double> open;
};

// The month of a day among the 24 from first: Before, After or its index.
constexpr int Before = -1;
constexpr int After = -2;

// A missing or unreadable date counts as Before. Counted from July 2024, June 2026 gives (2026 -
// 2024) * 12 + 6 - 7 = 23, the last index, and July 2026 gives 24 and so After. Both markers are
// negative, so callers must test for an index with m >= 0 before using it.
int monthOf(const unsigned char *text, const QDate &first)
{
    const QDate date = text ? QDate::fromString(QString::fromLatin1(reinterpret_cast<const char *>(text)), Qt::ISODate)
                            : QDate();
    if (!date.isValid())
        return Before;
    const int m = (date.year() - first.year()) * 12 + date.month() - first.month();
    return m < 0 ? Before : m < Months ? m : After;
}

// The same statements as the chart's, through SQLite alone, with the rows
// added up where they are read.
RawSums rawSums(const QString &directory)
{
    // Going back 23 months, not 24, makes the current month the last of the 24: July 2024 to June
    // 2026.
    const QDate first = QDate(BenchToday.year(), BenchToday.month(), 1).addMonths(1 - Months);
    sqlite3 *db = rawOpen(QDir(directory).filePath(ScheckFileName()));
    RawSums sums;
    double open = 0.0;
    std::vector<double> opened(Months, 0.0), booked(Months, 0.0);
    sqlite3_stmt *stmt = nullptr;
    // The fourth column sums what was still open after the day of issue. A check booked on its day
    // of issue adds nothing to it, and the second statement leaves the same check out with
    // Ausstelldatum < Buchdatum. The two conditions must stay matched, or an amount would be
    // opened and never closed, or closed without having been opened.
    check(sqlite3_prepare_v2(db,
                             "SELECT Scheck_art, Ausstelldatum, SUM(Betrag), SUM(CASE WHEN Gebucht = 'Nein' OR "
                             "(Gebucht = 'Ja' AND Buchdatum > Ausstelldatum) THEN Betrag ELSE 0 END) FROM Scheck "
                             "GROUP BY Scheck_art, Ausstelldatum",
                             -1, &stmt, nullptr),
          db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int m = monthOf(sqlite3_column_text(stmt, 1), first);
        // Checks from before the first month count only towards the balance the window starts
        // with; they create no type entry.
        if (m == Before) {
            open += sqlite3_column_double(stmt, 3);
        } else if (m >= 0) {
            std::vector<double> &row = sums.amounts[sqlite3_column_int(stmt, 0)];
            row.resize(Months, 0.0);
            row[static_cast<size_t>(m)] += sqlite3_column_double(stmt, 2);
            opened[static_cast<size_t>(m)] += sqlite3_column_double(stmt, 3);
        }
    }
    sqlite3_finalize(stmt);
    check(sqlite3_prepare_v2(db,
                             "SELECT Buchdatum, SUM(Betrag) FROM Scheck WHERE Gebucht = 'Ja' AND Ausstelldatum < "
                             "Buchdatum GROUP BY Buchdatum",
                             -1, &stmt, nullptr),
          db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int m = monthOf(sqlite3_column_text(stmt, 0), first);
        // Bookings before the first month lower the starting balance; those after the last month
        // are ignored, as their checks are still open at its end.
        if (m == Before)
            open -= sqlite3_column_double(stmt, 1);
        else if (m >= 0)
            booked[static_cast<size_t>(m)] += sqlite3_column_double(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Carries the balance from month to month. A check of 100 issued in January 2025 (index 6) and
    // booked in March (index 8) is contained in the balances of months 6 and 7 and gone from month
    // 8.
    for (int m = 0; m < Months; ++m) {
        open += opened[static_cast<size_t>(m)] - booked[static_cast<size_t>(m)];
        sums.open.push_back(open);
    }
    return sums;
}

// The two sides may add the same amounts in a different order, which can change the last bits of a
// double; rounding to whole cents keeps that from counting as a difference.
bool sameCents(double a, double b)
{
    return std::llround(a * 100) == std::llround(b * 100);
}

bool sameFigures(const ChartSums &ours, const RawSums &raw)
{
    // The equal number of types matters because the loop below only looks up the chart's types in
    // the raw sums; a type found only there would otherwise go unnoticed.
    if (ours.openAtEnd.size() != Months || raw.open.size() != Months || static_cast<size_t>(ours.types.size()) != raw.amounts.size())
        return false;
    for (int m = 0; m < Months; ++m) {
        if (!sameCents(ours.openAtEnd[m], raw.open[static_cast<size_t>(m)]))
            return false;
    }
    for (const ChartType &type : ours.types) {
        const auto it = raw.amounts.find(type.number);
        if (it == raw.amounts.end())
            return false;
        for (int m = 0; m < Months; ++m) {
            if (!sameCents(type.amounts.value(m), it->second[static_cast<size_t>(m)]))
                return false;
        }
    }
    return true;
}

// Paints seen on the chart's viewport.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base class returns false, so the event goes on to the viewport and the chart is
        // really painted.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication is constructed, which reads it to choose the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    SetClock([] { return QDateTime(BenchToday, QTime(12, 0)); });
    // Declared before book and chart, so the directory is removed only after both are destroyed.
    QTemporaryDir dir;
    CreateDefaultCheckbook(dir.path());
    const QString file = dir.filePath(ScheckFileName());
    fillOverMonths(file);
    std::printf("%d checks in %s\n", Checks, qPrintable(file));

    Checkbook book;
    book.BindCheckbook(dir.path());
    TDiagramm chart(book);
    chart.SetMonths(Months);
    PaintCounter counter;
    // A QChartView is a scroll area, so its paint events arrive at the viewport and not at the
    // view itself.
    chart.ChartView->viewport()->installEventFilter(&counter);

    // Shows the window and returns once its chart has been painted.
    auto showUntilDrawn = [&] {
        counter.paints = 0;
        chart.show();
        QElapsedTimer waited;
        waited.start();
        while (counter.paints == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Ends the program after ten seconds, since a window that never paints would keep this
            // loop running forever.
            if (waited.elapsed() > 10000) {
                std::fprintf(stderr, "the chart was not painted\n");
                std::exit(1);
            }
        }
    };
    // Another program's commit: the next reading runs every query.
    int touch = 0;
    auto changeFromOutside = [&] {
        chart.hide();
        QCoreApplication::processEvents();
        sqlite3 *db = rawOpen(file);
        // Only the purpose text changes, with a new number each time, so the sums stay as they
        // were and the raw figures read earlier remain valid for the comparison.
        const QByteArray sql = "UPDATE Scheck SET Verwendungszweck = 'anders " + QByteArray::number(++touch)
            + "' WHERE Schecknummer = 1";
        check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
    };
    auto hideOnly = [&] {
        chart.hide();
        QCoreApplication::processEvents();
    };

    // Writing to a volatile keeps the compiler from dropping the raw work as unused.
    volatile double sink = 0;
    RawSums raw;
    const double rawMs = best(5, [&] {
        raw = rawSums(dir.path());
        sink = sink + raw.open.back();
    });
    const double changedMs = best(5, showUntilDrawn, changeFromOutside);
    if (!sameFigures(chart.Sums(), raw)) {
        std::fprintf(stderr, "the chart's figures differ from the raw sums\n");
        return 1;
    }
    const double unchangedMs = best(5, showUntilDrawn, hideOnly);
    report("chart of 24 months shown until drawn, after a change (raw: the same sums)", changedMs, rawMs);
    report("chart of 24 months shown until drawn, unchanged (raw: the same sums)", unchangedMs, rawMs);
    // Only the time after a change is held to the limit; the unchanged time is just reported.
    if (changedMs > LimitMs) {
        std::fprintf(stderr, "the chart took %.0f ms, more than %.0f ms\n", changedMs, LimitMs);
        return 1;
    }
    return 0;
}
