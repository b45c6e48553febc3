// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's figures read from a checkbook: which check counts in which
// month and under which type, and when a check is open at a month's end.
// Twelve months up to 15 June 2026: July 2025 to June 2026.
#include "store/chartsums.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "support/rawsqlite.h"

#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

const QDate JuneFifteenth(2026, 6, 15);

// The figures as text: one line per type with its twelve amounts, then the
// open amounts, whole numbers where they are.
QStringList describe(const ChartSums &sums)
{
    auto numbers = [](const QList<double> &values) {
        QStringList texts;
        for (const double v : values)
            texts << QString::number(v, 'f', v == qRound(v) ? 0 : 2);
        return texts.join(u' ');
    };
    QStringList lines;
    for (const ChartType &type : sums.types)
        lines << QStringLiteral("%1 %2: %3").arg(type.number).arg(type.name, numbers(type.amounts));
    lines << QStringLiteral("offen: ") + numbers(sums.openAtEnd);
    return lines;
}

} // namespace

class TestChartSums : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void months()
    {
        const QList<QDate> months = LastMonths(QDate(2026, 1, 31), 12);
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.front(), QDate(2025, 2, 1));
        QCOMPARE(months.back(), QDate(2026, 1, 1));
        QCOMPARE(LastMonths(QDate(2026, 1, 31), 24).front(), QDate(2024, 2, 1));
    }

    // Each row: checks as SQL values (Ausstelldatum, Gebucht, Betrag,
    // Scheck_art, Buchdatum) and the figures of the twelve months.
    void figures_data()
    {
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QStringList>("expected");
        //                                  Jul Aug Sep Okt Nov Dez Jan Feb Mär Apr Mai Jun
        QTest::newRow("open from its month on")
            << QStringList{QStringLiteral("'2026-03-10', 'Nein', 100, 1, NULL")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 100 0 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 0 100 100 100 100")};
        QTest::newRow("booked the next month")
            << QStringList{QStringLiteral("'2026-03-10', 'Ja', 100, 1, '2026-04-02'")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 100 0 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 0 100 0 0 0")};
        QTest::newRow("booked on the month's last day is not open at its end")
            << QStringList{QStringLiteral("'2026-03-10', 'Ja', 100, 1, '2026-03-31'")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 100 0 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 0 0 0 0 0")};
        QTest::newRow("booked on its issue day, or before it, is never open")
            << QStringList{QStringLiteral("'2026-03-10', 'Ja', 100, 1, '2026-03-10'"),
                           QStringLiteral("'2026-04-10', 'Ja', 5, 1, '2026-02-01'")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 100 5 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 0 0 0 0 0")};
        QTest::newRow("booked without booking date is not open")
            << QStringList{QStringLiteral("'2026-03-10', 'Ja', 100, 1, NULL")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 100 0 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 0 0 0 0 0")};
        QTest::newRow("issued before the months: no bar, open until booked")
            << QStringList{QStringLiteral("'2024-01-01', 'Nein', 40, 1, NULL"),
                           QStringLiteral("'2025-01-01', 'Ja', 7, 1, '2025-12-05'"),
                           QStringLiteral("'2025-01-01', 'Ja', 1000, 1, '2025-06-30'")}
            << QStringList{QStringLiteral("offen: 47 47 47 47 47 40 40 40 40 40 40 40")};
        QTest::newRow("booked after the months: open to the end")
            << QStringList{QStringLiteral("'2026-02-01', 'Ja', 9.99, 2, '2026-08-01'")}
            << QStringList{QStringLiteral("2 Barscheck: 0 0 0 0 0 0 0 9.99 0 0 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 9.99 9.99 9.99 9.99 9.99")};
        QTest::newRow("this month counts whole, the next not at all")
            << QStringList{QStringLiteral("'2026-06-30', 'Nein', 3, 1, NULL"),
                           QStringLiteral("'2026-07-01', 'Nein', 1000, 1, NULL"),
                           QStringLiteral("'2025-07-01', 'Nein', 2, 1, NULL"),
                           QStringLiteral("'2025-06-30', 'Nein', 1, 1, NULL")}
            << QStringList{QStringLiteral("1 Scheck: 2 0 0 0 0 0 0 0 0 0 0 3"),
                           QStringLiteral("offen: 3 3 3 3 3 3 3 3 3 3 3 6")};
        // As the open balance counts them.
        QTest::newRow("without an issue date that is one: no bar, open from before")
            << QStringList{QStringLiteral("NULL, 'Nein', 1000, 1, NULL"),
                           QStringLiteral("'2026-03-1x', 'Nein', 300, 1, NULL"),
                           QStringLiteral("'2026-03-1x', 'Ja', 20, 1, '2026-04-01'"),
                           QStringLiteral("NULL, 'Ja', 5000, 1, '2026-04-01'"),
                           QStringLiteral("'2026-04-10', 'Nein', 1, 1, NULL")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 0 1 0 0"),
                           QStringLiteral("offen: 1320 1320 1320 1320 1320 1320 1320 1320 1320 1301 1301 1301")};
        QTest::newRow("types as the register shows them")
            << QStringList{QStringLiteral("'2026-01-05', 'Nein', 1, 0, NULL"),
                           QStringLiteral("'2026-01-06', 'Nein', 2, -4, NULL"),
                           QStringLiteral("'2026-01-07', 'Nein', 4, 1, NULL"),
                           QStringLiteral("'2026-01-08', 'Nein', 8, 3, NULL"),
                           QStringLiteral("'2026-01-09', 'Nein', 16, 77, NULL"),
                           QStringLiteral("'2026-02-09', 'Nein', 32, 'x', NULL"),
                           QStringLiteral("'2026-02-10', 'Nein', 64, 65539, NULL")}
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 7 32 0 0 0 0"),
                           QStringLiteral("3 Verrechnungsscheck: 0 0 0 0 0 0 8 64 0 0 0 0"),
                           QStringLiteral("0 unbekannt: 0 0 0 0 0 0 16 0 0 0 0 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 31 127 127 127 127 127")};
        QTest::newRow("cents stay cents after many additions")
            << QStringList(100, QStringLiteral("'2026-05-02', 'Nein', 0.1, 1, NULL"))
            << QStringList{QStringLiteral("1 Scheck: 0 0 0 0 0 0 0 0 0 0 10 0"),
                           QStringLiteral("offen: 0 0 0 0 0 0 0 0 0 0 10 10")};
        QTest::newRow("no checks") << QStringList()
                                   << QStringList{QStringLiteral("offen: 0 0 0 0 0 0 0 0 0 0 0 0")};
    }
    void figures()
    {
        QFETCH(QStringList, checks);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        const QString file = dir.filePath(ScheckFileName());
        for (const QString &c : checks) {
            rawExec(file, QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Gebucht, Betrag, Scheck_art, Buchdatum, "
                                         "Schecknummer, Verwendungszweck) VALUES (%1, 1, 'x')")
                              .arg(c));
        }
        Checkbook book;
        book.BindCheckbook(dir.path());
        // Bound with the others, and closed until the chart reads them.
        for (TDataSet *dataSet : book.ChartDatasets()) {
            QCOMPARE(dataSet->DatabaseName(), dir.path() + u'/');
            QVERIFY(!dataSet->Active());
        }
        const ChartSums sums = ReadChartSums(book.Diagramm, JuneFifteenth, 12);
        QCOMPARE(sums.months.size(), 12);
        QCOMPARE(sums.months.front(), QDate(2025, 7, 1));
        QCOMPARE(describe(sums), expected);
        // The binding of another checkbook closes them again.
        book.BindCheckbook(dir.path());
        for (TDataSet *dataSet : book.ChartDatasets())
            QVERIFY(!dataSet->Active());
    }

    // A type renamed by another program is read afresh.
    void typeNamesReadAgain()
    {
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        rawExec(dir.filePath(ScheckFileName()),
                QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Gebucht, Betrag, Scheck_art) "
                               "VALUES ('2026-06-01', 'Nein', 5, 2)"));
        Checkbook book;
        book.BindCheckbook(dir.path());
        QCOMPARE(ReadChartSums(book.Diagramm, JuneFifteenth, 12).types.value(0).name, QStringLiteral("Barscheck"));
        rawExec(dir.filePath(ScheckarFileName()), QStringLiteral("UPDATE Scheckar SET Scheckart = 'Bar' WHERE Scheck_art = 2"));
        QCOMPARE(ReadChartSums(book.Diagramm, JuneFifteenth, 12).types.value(0).name, QStringLiteral("Bar"));
    }
};

QTEST_GUILESS_MAIN(TestChartSums)
#include "tst_chartsums.moc"
