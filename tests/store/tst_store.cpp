// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook store: binding the thirteen datasets (and failing part way),
// the open balance and the sums, the master links, the Art text, creating a
// new checkbook from the open one, the write test, the default checkbook,
// and what survives a killed process or a directory without write access.
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "tables/dberrors.h"
#include "tables/engine.h"

#include "dates/datetext.h"
#include "dates/regional.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/rawsqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace testsupport;

namespace {

QByteArray dirState(const QString &dir)
{
    // Names, sizes and contents of every file: "left as it was".
    QByteArray state;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        state += info.fileName().toUtf8() + ' '
            + QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Sha1).toHex() + '\n';
    }
    return state;
}

// A checkbook as the program ships it, plus checks given as SQL value lists
// (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, Scheck_art).
QString makeCheckbook(const QString &dir, const QStringList &checks = {})
{
    CreateDefaultCheckbook(dir);
    const QString file = dir + QStringLiteral("/SCHECK.DB");
    for (const QString &c : checks) {
        const QString error = rawExecError(file, QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, "
                                                                "Verwendungszweck, Gebucht, Betrag, Scheck_art) VALUES (%1)")
                                                     .arg(c));
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
    }
    return file;
}

const QStringList threeChecks = {
    QStringLiteral("'2025-03-01', 103, 'Miete', 'Nein', 500, 1"),
    QStringLiteral("'2025-01-15', 101, 'Strom', 'Ja', 80.5, 2"),
    QStringLiteral("'2025-02-10', 102, 'Wasser', 'Nein', 30.25, 1"),
};

class CountLink : public TDataLink {
public:
    int changes = 0;

protected:
    void DataSetChanged() override { ++changes; }
};

// --- Child processes --------------------------------------------------------------

// Posts checks one after another and acknowledges each saved one on stdout
// until it is killed.
int postUntilKilled(const QString &dir, int first)
{
    TTable table(QStringLiteral("Tbl_Scheck"));
    table.SetDatabaseName(dir);
    table.SetTableName(ScheckFileName());
    table.Open();
    for (int i = first; i < first + 1000000; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("Schecknummer"))->SetAsInteger(i);
        table.FieldByName(QStringLiteral("Verwendungszweck"))->SetAsString(QStringLiteral("Zweck %1").arg(i));
        table.FieldByName(QStringLiteral("Betrag"))->SetAsFloat(i * 1.25);
        table.FieldByName(QStringLiteral("Gebucht"))->SetAsString(QStringLiteral("Nein"));
        table.FieldByName(QStringLiteral("Ausstelldatum"))->SetAsDateTime(EncodeDate(2025, 1, 1) + i % 365);
        table.Post();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

// Works on a checkbook in a directory it may not write and reports what
// each attempt said.
int withoutWriteAccess(const QString &dir)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    auto say = [](const QString &line) { std::printf("%s\n", line.toUtf8().constData()); };
    Checkbook book;
    try {
        book.BindCheckbook(dir);
        say(QStringLiteral("bound %1").arg(book.Hauptfenster.Tbl_Scheck.RecordCount()));
    } catch (const Exception &e) {
        say(QStringLiteral("bind: ") + e.message());
        return 1;
    }
    TTable &checks = book.Hauptfenster.Tbl_Scheck;
    checks.Append();
    book.Hauptfenster.Tbl_ScheckSchecknummer->SetAsInteger(7);
    try {
        checks.Post();
        say(QStringLiteral("post: saved"));
    } catch (const Exception &e) {
        say(QStringLiteral("post: ") + e.message());
    }
    say(QStringLiteral("state: ") + (checks.State() == TDataSetState::dsInsert ? QStringLiteral("insert") : QStringLiteral("other")));
    try {
        checks.Cancel();
        checks.First();
        checks.Delete();
        say(QStringLiteral("delete: done"));
    } catch (const Exception &e) {
        say(QStringLiteral("delete: ") + e.message());
    }
    try {
        book.CreateTableLike(checks, dir, ScheckFileName());
        say(QStringLiteral("create: done"));
    } catch (const Exception &e) {
        say(QStringLiteral("create: ") + e.message());
    }
    say(QStringLiteral("writable: ") + (DirectoryWritable(dir) ? QStringLiteral("true") : QStringLiteral("false")));
    say(QStringLiteral("make: ")
        + (MakeCheckbookDirectory(dir + QStringLiteral("/neu")) ? QStringLiteral("true") : QStringLiteral("false")));
    return 0;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(german());
        SetBusyTimeout(500);
    }

    void bindCheckbook();
    void recordLayouts();
    void bindPartialFailure_data();
    void bindPartialFailure();
    void openBalanceAndSums_data();
    void openBalanceAndSums();
    void sumsBeyondIntegers();
    void balanceFollowsTheBinding();
    void masterLinkReruns();
    void artText_data();
    void artText();
    void orderWithUntouchedNewCheck();
    void overviewByType();
    void inUseQuery();
    void createCheckbookLikeOpenOne();
    void createCheckbookOverOpenTables();
    void newCheckbookTakesTypesAsStored();
    void createCheckbookFailures();
    void directoryTests();
    void typedDirectory_data();
    void typedDirectory();
    void directoryProblems();
    void defaultCheckbook();
    void killedWhilePosting();
    void directoryWithoutWriteAccess();
};

void TestStore::bindCheckbook()
{
    QTemporaryDir a;
    makeCheckbook(a.path(), threeChecks);
    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(a.path());
    const auto sets = book.CheckbookDatasets();
    // What the main window shows is open; the evaluations are bound to the
    // checkbook and open when their window is shown.
    for (size_t i = 0; i < sets.size(); ++i) {
        QCOMPARE(sets[i]->DatabaseName(), a.path() + u'/');
        QVERIFY2(sets[i]->Active() == (i <= 2 || i == 11), qPrintable(sets[i]->Name()));
    }
    book.ScheckListe.Reopen();
    book.TSummen.Reopen();
    QVERIFY(!book.ScheckArt.TSQL.Active());
    QCOMPARE(sets[3]->DatabaseName(), a.path() + u'/');
    // The first check by issue date, the open balance, the first type's values.
    QCOMPARE(h.Tbl_ScheckSchecknummer->AsInteger(), 101);
    QCOMPARE(h.Tbl_ScheckAusstelldatum->AsString(), QStringLiteral("15.01.2025"));
    QCOMPARE(h.SQL_SchecksSumme->DisplayText(), QStringLiteral("530,25 €"));
    QCOMPARE(book.ScheckListe.Query1.FieldByName(QStringLiteral("Scheckart"))->AsString(), QStringLiteral("Scheck"));
    QCOMPARE(book.ScheckListe.Query2.RecordCount(), 2);
    QCOMPARE(book.ScheckListe.SQL_GesamtSumme->AsFloat(), 530.25);
    QCOMPARE(book.TSummen.SQL_GesamtSumme3->AsFloat(), 610.75);

    // The chosen order holds across a change of checkbook.
    h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Schecknummer"));
    QTemporaryDir b;
    makeCheckbook(b.path(), {QStringLiteral("'2020-01-01', 9, 'b', 'Nein', 1, 1"),
                             QStringLiteral("'2019-01-01', 5, 'a', 'Nein', 2, 1")});
    h.Tbl_Scheck.Append();
    h.Tbl_ScheckSchecknummer->SetAsInteger(1);
    book.BindCheckbook(b.path());
    QCOMPARE(h.Tbl_ScheckSchecknummer->AsInteger(), 5);
    QCOMPARE(h.Tbl_Scheck.IndexFieldNames(), QStringLiteral("Schecknummer"));
    QCOMPARE(h.SQL_SchecksSumme->AsFloat(), 3.0);
    // The check being typed was dropped with the old checkbook.
    QCOMPARE(rawRows(a.filePath(QStringLiteral("SCHECK.DB")), QStringLiteral("SELECT count(*) FROM Scheck")),
             QStringList{QStringLiteral("3")});

    book.CloseCheckbookDatasets();
    for (TDataSet *set : book.CheckbookDatasets())
        QVERIFY(!set->Active());
}

void TestStore::recordLayouts()
{
    // The fields as the register grid, the type list and the check type
    // dialog take them: in column order, name, type, size, display width,
    // shown or not.
    QTemporaryDir dir;
    makeCheckbook(dir.path());
    Checkbook book;
    book.BindCheckbook(dir.path());
    auto describe = [](const TDataSet &ds) {
        static const char *types[] = {"?", "Text", "Smallint", "Integer", "Zähler", "Float", "Währung", "Datum"};
        QStringList list;
        for (const TField *f : ds.Fields())
            list << QStringLiteral("%1 %2%3 %4%5")
                        .arg(f->FieldName(), QString::fromUtf8(types[static_cast<int>(f->DataType())]),
                             f->Size() ? QStringLiteral("(%1)").arg(f->Size()) : QString())
                        .arg(f->DisplayWidth())
                        .arg(QString::fromLatin1(f->Calculated() ? " berechnet" : "")
                             + QString::fromLatin1(f->Visible() ? "" : " verborgen"));
        return list;
    };
    QCOMPARE(describe(book.Hauptfenster.Tbl_Scheck),
             (QStringList{QStringLiteral("Ausstelldatum Datum 10"), QStringLiteral("Schecknummer Integer 11"),
                          QStringLiteral("Verwendungszweck Text(60) 25"), QStringLiteral("Gebucht Text(10) 8"),
                          QStringLiteral("Art Text(40) 12 berechnet"), QStringLiteral("Betrag Währung 10"),
                          QStringLiteral("Scheck_art Integer 11 verborgen"), QStringLiteral("Buchdatum Datum 10"),
                          QStringLiteral("Konto Integer 11 verborgen")}));
    QCOMPARE(describe(book.Hauptfenster.Tbl_Scheck_Art),
             (QStringList{QStringLiteral("Scheck_art Zähler 11"), QStringLiteral("Scheckart Text(40) 40")}));
    QCOMPARE(describe(book.ScheckArt.TBL_ScheckArt),
             (QStringList{QStringLiteral("Scheck_art Integer 11 verborgen"), QStringLiteral("Scheckart Text(40) 20")}));
    // Nothing in the check table is required: a new check without date and
    // number reaches the save rules.
    for (const TField *f : book.Hauptfenster.Tbl_Scheck.Fields())
        QVERIFY2(!f->Required(), qPrintable(f->FieldName()));
}

void TestStore::bindPartialFailure_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("openBefore");
    QTest::addColumn<QString>("message");

    QTest::newRow("SCHECKAR.DB missing: nothing opens")
        << "no types" << 0 << "Die Datei '%1/SCHECKAR.DB' existiert nicht.";
    QTest::newRow("SCHECKAR.DB not a database")
        << "types text" << 0 << "Die Datei '%1/SCHECKAR.DB' ist keine Tabelle: sie ist keine SQLite-Datenbank.";
    QTest::newRow("SCHECK.DB not a database: the type table stays open")
        << "checks text" << 1 << "Die Datei '%1/SCHECK.DB' ist keine Tabelle: sie ist keine SQLite-Datenbank.";
    QTest::newRow("SCHECK.DB truncated") << "checks truncated" << 1 << "Die Datei '%1/SCHECK.DB' ist beschädigt";
    QTest::newRow("SCHECK.DB without the field Konto") << "no Konto" << 1 << "Feld 'Konto' nicht gefunden";
    QTest::newRow("SCHECK.DB without the ordering by issue date")
        << "no index" << 1 << "Tabelle 'SCHECK.DB' hat keinen Index für die Felder 'Ausstelldatum'";
}

void TestStore::bindPartialFailure()
{
    QFETCH(QString, damage);
    QFETCH(int, openBefore);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString checks = makeCheckbook(dir.path(), threeChecks);
    const QString types = dir.filePath(QStringLiteral("SCHECKAR.DB"));
    if (damage == u"no types")
        QFile::remove(types);
    else if (damage == u"types text")
        writeFile(types, "1;Scheck\n2;Barscheck\n");
    else if (damage == u"checks text")
        writeFile(checks, QByteArray(4096, 'x'));
    else if (damage == u"checks truncated") {
        rawExec(checks, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                       "INSERT INTO Scheck (Schecknummer, Verwendungszweck) SELECT i, hex(randomblob(20)) FROM n"));
        QVERIFY(::truncate(QFile::encodeName(checks).constData(), QFileInfo(checks).size() / 3) == 0);
    } else if (damage == u"no Konto")
        rawExec(checks, QStringLiteral("ALTER TABLE Scheck DROP COLUMN Konto"));
    else if (damage == u"no index")
        rawExec(checks, QStringLiteral("DROP INDEX Ausstelldatum"));
    const QByteArray before = dirState(dir.path());

    Checkbook book;
    try {
        book.BindCheckbook(dir.path());
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().startsWith(message.contains(QStringLiteral("%1")) ? message.arg(dir.path()) : message),
                 qPrintable(e.message()));
    }
    const auto sets = book.CheckbookDatasets();
    for (int i = 0; i < 13; ++i)
        QVERIFY2(sets[static_cast<size_t>(i)]->Active() == (i < openBefore), qPrintable(sets[static_cast<size_t>(i)]->Name()));
    QCOMPARE(dirState(dir.path()), before);

    // A sound checkbook binds afterwards as always.
    QTemporaryDir good;
    makeCheckbook(good.path(), threeChecks);
    book.BindCheckbook(good.path());
    QVERIFY(book.ScheckArt.TBL_ScheckArt.Active());
}

void TestStore::openBalanceAndSums_data()
{
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QString>("open");  // DBText1 of the entry row
    QTest::addColumn<QString>("paid");  // the sums dialog
    QTest::addColumn<QString>("total");

    QTest::newRow("no checks: empty, not 0") << QStringList() << "" << "" << "";
    QTest::newRow("only booked checks: no open balance")
        << QStringList{QStringLiteral("NULL, 1, 'a', 'Ja', 20, 1")} << "" << "20,00 €" << "20,00 €";
    QTest::newRow("only open checks: paid empty, total equals open")
        << QStringList{QStringLiteral("NULL, 1, 'a', 'Nein', 20, 1"), QStringLiteral("NULL, 2, 'b', 'Nein', 0.5, 1")}
        << "20,50 €" << "" << "20,50 €";
    QTest::newRow("'nein' in small letters and an empty flag do not count")
        << QStringList{QStringLiteral("NULL, 1, 'a', 'nein', 20, 1"), QStringLiteral("NULL, 2, 'b', NULL, 7, 1"),
                       QStringLiteral("NULL, 3, 'c', '', 3, 1"), QStringLiteral("NULL, 4, 'd', 'Nein', 1000, 1"),
                       QStringLiteral("NULL, 5, 'e', 'ja', 1, 1")}
        << "1.000,00 €" << "" << "1.031,00 €";
    QTest::newRow("an open check of 0 gives 0, not empty")
        << QStringList{QStringLiteral("NULL, 1, 'a', 'Nein', 0, 1")} << "0,00 €" << "" << "0,00 €";
    QTest::newRow("negative amounts")
        << QStringList{QStringLiteral("NULL, 1, 'a', 'Nein', -12.5, 1"), QStringLiteral("NULL, 2, 'b', 'Ja', 2, 9")}
        << "-12,50 €" << "2,00 €" << "-10,50 €";
}

void TestStore::openBalanceAndSums()
{
    QFETCH(QStringList, checks);
    QFETCH(QString, open);
    QFETCH(QString, paid);
    QFETCH(QString, total);

    QTemporaryDir dir;
    makeCheckbook(dir.path(), checks);
    Checkbook book;
    book.BindCheckbook(dir.path());
    book.TSummen.Reopen();
    QCOMPARE(book.Hauptfenster.SQL_SchecksSumme->DisplayText(), open);
    QCOMPARE(book.Hauptfenster.SQL_SchecksSumme->IsNull(), open.isEmpty());
    QCOMPARE(book.TSummen.SQL_OffenSumme1->DisplayText(), open);
    QCOMPARE(book.TSummen.SQL_BezahltSumme2->DisplayText(), paid);
    QCOMPARE(book.TSummen.SQL_GesamtSumme3->DisplayText(), total);
}

void TestStore::sumsBeyondIntegers()
{
    // Whole amounts near the end of 64-bit integers, as another program may
    // store them: the checkbook opens and every sum is a number, where
    // SQLite's own SUM stops with "integer overflow".
    QTemporaryDir dir;
    makeCheckbook(dir.path(), {QStringLiteral("NULL, 1, 'a', 'Nein', 9223372036854775000, 1"),
                               QStringLiteral("NULL, 2, 'b', 'Nein', 9223372036854775000, 1"),
                               QStringLiteral("NULL, 3, 'c', 'Ja', -9223372036854775000, 2"),
                               QStringLiteral("NULL, 4, 'd', 'Ja', -9223372036854775000, 2")});
    Checkbook book;
    book.BindCheckbook(dir.path());
    book.TSummen.Reopen();
    book.ScheckListe.Reopen();
    QCOMPARE(book.Hauptfenster.SQL_SchecksSumme->AsFloat(), 18446744073709550000.0);
    QCOMPARE(book.TSummen.SQL_BezahltSumme2->AsFloat(), -18446744073709550000.0);
    QCOMPARE(book.TSummen.SQL_GesamtSumme3->AsFloat(), 0.0);
    QCOMPARE(book.ScheckListe.SQL_GesamtSumme->AsFloat(), 18446744073709550000.0);
}

// The window's binding: the open balance of a large checkbook arrives once
// summed, and then counts a check saved before it arrived; the check table
// is whole at once all the same. A head start on the wrong checkbook is not
// taken for the right one's balance.
void TestStore::balanceFollowsTheBinding()
{
    QTemporaryDir dir, other;
    const QString file = makeCheckbook(dir.path());
    makeCheckbook(other.path(), threeChecks);
    // 40,000 open checks of 2.50 each: a sum that takes a moment.
    const QString error = rawExecError(
        file, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                             "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                             "Scheck_art) SELECT '2025-01-01', i, 'Zweck ' || i, 'Nein', 2.5, 1 FROM n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    Checkbook book;
    auto &h = book.Hauptfenster;
    int arrivals = 0;
    book.BalanceComputed = [&] {
        ++arrivals;
        book.OpenBalanceIfDue();
    };
    book.AnticipateBinding(other.path());
    book.BindCheckbook(dir.path(), Checkbook::BalanceOpening::WhenComputed);
    QCOMPARE(h.Tbl_Scheck.RecordCount(), 40000);
    const bool pending = book.BalancePending();
    QCOMPARE(h.SQL_Schecks.Active(), !pending);
    h.Tbl_Scheck.Append();
    h.Tbl_ScheckSchecknummer->SetAsInteger(50000);
    h.Tbl_ScheckAusstelldatum->SetAsString(QStringLiteral("02.01.2025"));
    h.Tbl_ScheckBetrag->SetAsFloat(7);
    h.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein"));
    h.Tbl_Scheck.Post();
    QTRY_VERIFY(!book.BalancePending());
    QVERIFY(h.SQL_Schecks.Active());
    QCOMPARE(arrivals, pending ? 1 : 0);
    QCOMPARE(h.SQL_SchecksSumme->AsFloat(), 100007.0);
    // The whole order: a move to the middle and back to the end.
    h.Tbl_Scheck.First();
    h.Tbl_Scheck.MoveBy(20000);
    QCOMPARE(h.Tbl_Scheck.RecNo(), 20001);
    h.Tbl_Scheck.Last();
    QCOMPARE(h.Tbl_ScheckSchecknummer->AsInteger(), 50000);

    // Another binding while the sum is on its way: its news changes nothing.
    book.BindCheckbook(dir.path(), Checkbook::BalanceOpening::WhenComputed);
    book.BindCheckbook(other.path());
    QVERIFY(h.SQL_Schecks.Active());
    QCOMPARE(h.SQL_SchecksSumme->AsFloat(), 530.25);
    QTest::qWait(200);
    QCOMPARE(h.SQL_SchecksSumme->AsFloat(), 530.25);
    QVERIFY(!book.BalancePending());
}

void TestStore::masterLinkReruns()
{
    QTemporaryDir dir;
    makeCheckbook(dir.path(), threeChecks);
    Checkbook book;
    auto &h = book.Hauptfenster;
    CountLink display; // DBText1 on Scr_Sql_Schecks
    display.SetDataSource(&h.Scr_Sql_Schecks);
    book.BindCheckbook(dir.path());

    struct Step {
        const char *what;
        std::function<void()> op;
        int runs;
        const char *sum;
    };
    const std::vector<Step> steps = {
        {"next", [&] { h.Tbl_Scheck.Next(); }, 1, "530,25 €"},
        {"first", [&] { h.Tbl_Scheck.First(); }, 1, "530,25 €"},
        {"first again, no move", [&] { h.Tbl_Scheck.First(); }, 0, "530,25 €"},
        {"start of editing", [&] { h.Tbl_Scheck.Edit(); }, 1, "530,25 €"},
        {"typing a field", [&] { h.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein")); }, 0, "530,25 €"},
        {"save", [&] { h.Tbl_Scheck.Post(); }, 1, "610,75 €"},
        {"start of a new record", [&] { h.Tbl_Scheck.Append(); }, 1, "610,75 €"},
        {"typing the amount", [&] { h.Tbl_ScheckBetrag->SetAsString(QStringLiteral("9")); }, 0, "610,75 €"},
        {"cancel", [&] { h.Tbl_Scheck.Cancel(); }, 1, "610,75 €"},
        {"deletion", [&] { h.Tbl_Scheck.Delete(); }, 1, "110,75 €"},
        {"refresh", [&] { h.Tbl_Scheck.Refresh(); }, 1, "110,75 €"},
        {"order", [&] { h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Schecknummer")); }, 1, "110,75 €"},
    };
    for (const Step &step : steps) {
        display.changes = 0;
        step.op();
        QVERIFY2(display.changes == step.runs, step.what);
        QVERIFY2(h.SQL_SchecksSumme->DisplayText() == QString::fromUtf8(step.sum), step.what);
    }
    // Another program books a check: the next move shows it.
    rawExec(dir.filePath(QStringLiteral("SCHECK.DB")), QStringLiteral("UPDATE Scheck SET Gebucht = 'Ja' WHERE Schecknummer = 101"));
    h.Tbl_Scheck.First();
    QCOMPARE(h.SQL_SchecksSumme->DisplayText(), QStringLiteral("30,25 €"));
}

void TestStore::artText_data()
{
    QTest::addColumn<QString>("scheckArt");
    QTest::addColumn<QString>("text");
    QTest::newRow("a known type") << "3" << "Verrechnungsscheck";
    QTest::newRow("0 counts as 1") << "0" << "Scheck";
    QTest::newRow("a negative type counts as 1") << "-4" << "Scheck";
    QTest::newRow("no type counts as 1") << "NULL" << "Scheck";
    QTest::newRow("a missing type") << "99" << "unbekannt";
    QTest::newRow("taken as a 16-bit number") << "65538" << "Barscheck";
    QTest::newRow("beyond 16 bits negative, so 1") << "40000" << "Scheck";
    // A file written by another program: a type no integer holds is an
    // unknown type, never an error while the grid paints the row.
    QTest::newRow("a number beyond 64 bits as type") << "1e300" << "unbekannt";
    QTest::newRow("a fraction as type is rounded") << "2.4" << "Barscheck";
}

void TestStore::artText()
{
    QFETCH(QString, scheckArt);
    QFETCH(QString, text);
    QTemporaryDir dir;
    makeCheckbook(dir.path(), {QStringLiteral("'2025-01-01', 1, 'a', 'Nein', 1, 2"),
                               QStringLiteral("'2025-01-02', 2, 'b', 'Nein', 1, %1").arg(scheckArt)});
    Checkbook book;
    book.BindCheckbook(dir.path());
    auto &h = book.Hauptfenster;
    // As the grid reads it, row by row, without moving.
    QCOMPARE(h.Tbl_Scheck.RowText(1, h.Tbl_ScheckArt), text);
    QCOMPARE(h.Tbl_Scheck.RowText(0, h.Tbl_ScheckArt), QStringLiteral("Barscheck"));
    QCOMPARE(h.Tbl_Scheck.CurrentRow(), 0);
    QCOMPARE(h.Tbl_Scheck_Art.CurrentRow(), 0);
}

void TestStore::orderWithUntouchedNewCheck()
{
    QTemporaryDir dir;
    makeCheckbook(dir.path(), threeChecks);
    Checkbook book;
    auto &h = book.Hauptfenster;
    // The register's save rule for a check without number, and its preset type.
    h.Tbl_Scheck.AfterInsert = [&](TDataSet &) { h.Tbl_ScheckScheck_art->SetAsInteger(1); };
    h.Tbl_Scheck.BeforePost = [&](TDataSet &ds) {
        if (h.Tbl_ScheckSchecknummer->AsInteger() == 0) {
            ds.Delete();
            throw EAbort();
        }
    };
    book.BindCheckbook(dir.path());
    h.Tbl_Scheck.Append();
    QVERIFY_THROWS_EXCEPTION(EAbort, h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Schecknummer")));
    QCOMPARE(h.Tbl_Scheck.IndexFieldNames(), QStringLiteral("Ausstelldatum"));
    QCOMPARE(h.Tbl_Scheck.State(), TDataSetState::dsBrowse);
    QCOMPARE(h.Tbl_Scheck.RecordCount(), 3);
    h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Schecknummer"));
    QCOMPARE(h.Tbl_Scheck.RowText(0, h.Tbl_ScheckSchecknummer), QStringLiteral("101"));
    QCOMPARE(h.Tbl_Scheck.RowText(2, h.Tbl_ScheckSchecknummer), QStringLiteral("103"));

    // A changed check with a number is saved first, then the order changes.
    h.Tbl_Scheck.Append();
    h.Tbl_ScheckSchecknummer->SetAsInteger(50);
    h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Ausstelldatum"));
    QCOMPARE(h.Tbl_Scheck.RecordCount(), 4);
    QCOMPARE(h.Tbl_ScheckSchecknummer->AsInteger(), 50);
    QCOMPARE(h.Tbl_Scheck.CurrentRow(), 0); // no date sorts first
}

void TestStore::overviewByType()
{
    QTemporaryDir dir;
    makeCheckbook(dir.path(), {QStringLiteral("'2025-01-01', 1, 'a', 'Nein', 10, 1"),
                               QStringLiteral("'2025-01-02', 2, 'b', 'Ja', 5, 1"),
                               QStringLiteral("'2025-01-03', 3, 'c', 'Nein', 7, 3"),
                               QStringLiteral("'2025-01-04', 4, 'd', 'Nein', 100, 9")});
    Checkbook book;
    book.BindCheckbook(dir.path());
    auto &l = book.ScheckListe;
    l.Reopen();
    auto sums = [&] {
        return QStringList{l.SQL_GesamtSumme->DisplayText(), l.SQL_BezahltSumme->DisplayText(),
                           l.SQL_OffenSumme->DisplayText()}
            .join(u'/');
    };
    QCOMPARE(l.Query1.RecordCount(), 3);
    QCOMPARE(l.Query2.RecordCount(), 2);
    QCOMPARE(l.Query2Verwendungszweck->DisplayWidth(), 25);
    QCOMPARE(l.Query2Ausstelldatum->AsString(), QStringLiteral("01.01.2025"));
    QCOMPARE(sums(), QStringLiteral("15,00 €/5,00 €/10,00 €"));
    l.Query1.Next(); // a type without checks
    QCOMPARE(l.Query2.RecordCount(), 0);
    QCOMPARE(sums(), QStringLiteral("//"));
    l.Query1.Next();
    QCOMPARE(l.Query2.RecordCount(), 1);
    QCOMPARE(sums(), QStringLiteral("7,00 €//7,00 €"));
    // The check of the unknown type 9 is in the totals only.
    book.TSummen.Reopen();
    QCOMPARE(book.TSummen.SQL_GesamtSumme3->DisplayText(), QStringLiteral("122,00 €"));

    // Showing the window again runs its queries afresh: a renamed type.
    rawExec(dir.filePath(QStringLiteral("SCHECKAR.DB")), QStringLiteral("UPDATE Scheckar SET Scheckart = 'Neu' WHERE Scheck_art = 1"));
    for (TDataSet *q : {static_cast<TDataSet *>(&l.Query1), static_cast<TDataSet *>(&l.Query2)})
        q->Close();
    l.Query1.Open();
    l.Query2.Open();
    QCOMPARE(l.Query1.FieldByName(QStringLiteral("Scheckart"))->AsString(), QStringLiteral("Neu"));
    QCOMPARE(l.Query2.RecordCount(), 2);
}

void TestStore::inUseQuery()
{
    QTemporaryDir dir;
    makeCheckbook(dir.path(), threeChecks);
    Checkbook book;
    book.BindCheckbook(dir.path());
    auto &a = book.ScheckArt;
    auto countFor = [&] {
        SetInUseQuery(a.TSQL, *a.TBL_ScheckArtScheck_art);
        a.TSQL.Open();
        const int n = a.TSQL.RecordCount();
        a.TSQL.Close();
        return n;
    };
    QCOMPARE(countFor(), 2); // type 1
    QCOMPARE(a.TSQL.SQL(), QStringList{QStringLiteral("SELECT * FROM Scheck WHERE Scheck_art=:Scheck_art")});
    a.TBL_ScheckArt.Next();
    QCOMPARE(countFor(), 1);
    a.TBL_ScheckArt.Next();
    QCOMPARE(countFor(), 0);
    // A type without a number cannot be looked up: the query refuses to run.
    a.TBL_ScheckArt.Append();
    try {
        countFor();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Kein Wert für Parameter 'Scheck_art'"));
    }
}

void TestStore::createCheckbookLikeOpenOne()
{
    QTemporaryDir a;
    const QString aChecks = makeCheckbook(a.path(), threeChecks);
    rawExec(a.filePath(QStringLiteral("SCHECKAR.DB")),
            QStringLiteral("INSERT INTO Scheckar VALUES (7, 'Eigener'); DELETE FROM Scheckar WHERE Scheck_art = 2;"));
    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(a.path());

    // A new directory below an existing one.
    QTemporaryDir base;
    const QString b = base.filePath(QStringLiteral("neu"));
    QVERIFY(MakeCheckbookDirectory(b));
    book.CreateTableLikeWithRows(h.Tbl_Scheck_Art, b, ScheckarFileName());
    book.CreateTableLike(h.Tbl_Scheck, b, ScheckFileName());
    QVERIFY(!h.New_Tbl.Active());
    QCOMPARE(QDir(b).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("SCHECK.DB"), QStringLiteral("SCHECKAR.DB")}));
    const QString schema = QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY name");
    QCOMPARE(rawRows(b + QStringLiteral("/SCHECK.DB"), schema), rawRows(aChecks, schema));
    QCOMPARE(rawRows(b + QStringLiteral("/SCHECKAR.DB"), schema), rawRows(a.filePath(QStringLiteral("SCHECKAR.DB")), schema));
    QCOMPARE(rawRows(b + QStringLiteral("/SCHECK.DB"), QStringLiteral("SELECT count(*) FROM Scheck")), QStringList{QStringLiteral("0")});
    QCOMPARE(rawRows(b + QStringLiteral("/SCHECKAR.DB"), QStringLiteral("SELECT * FROM Scheckar ORDER BY 1")),
             (QStringList{QStringLiteral("1|Scheck"), QStringLiteral("3|Verrechnungsscheck"), QStringLiteral("7|Eigener")}));
    // The open checkbook is untouched and still bound.
    QVERIFY(h.Tbl_Scheck.Active());
    QCOMPARE(h.Tbl_Scheck.DatabaseName(), a.path() + u'/');
    QCOMPARE(rawRows(aChecks, QStringLiteral("SELECT count(*) FROM Scheck")), QStringList{QStringLiteral("3")});

    // Then the change of checkbook: empty register, the copied types, and a
    // new type numbered after the copied ones.
    book.BindCheckbook(b);
    QCOMPARE(h.Tbl_Scheck.RecordCount(), 0);
    QVERIFY(h.SQL_SchecksSumme->IsNull());
    QCOMPARE(book.ArtText(7), QStringLiteral("Eigener"));
    book.ScheckArt.TBL_ScheckArt.Append();
    book.ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Noch einer"));
    book.ScheckArt.TBL_ScheckArt.Post();
    QCOMPARE(book.ScheckArt.TBL_ScheckArtScheck_art->AsInteger(), 8);

    // Overwriting an existing checkbook whose files are spelt in small
    // letters: no checks, the types of the open checkbook, no second file.
    QTemporaryDir c;
    makeCheckbook(c.path(), threeChecks);
    QFile::rename(c.filePath(QStringLiteral("SCHECK.DB")), c.filePath(QStringLiteral("scheck.db")));
    QFile::rename(c.filePath(QStringLiteral("SCHECKAR.DB")), c.filePath(QStringLiteral("Scheckar.db")));
    rawExec(c.filePath(QStringLiteral("Scheckar.db")), QStringLiteral("INSERT INTO Scheckar VALUES (50, 'Fremd')"));
    book.BindCheckbook(a.path());
    book.CreateTableLikeWithRows(h.Tbl_Scheck_Art, c.path() + u'/', ScheckarFileName());
    book.CreateTableLike(h.Tbl_Scheck, c.path() + u'/', ScheckFileName());
    QStringList names = QDir(c.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Scheckar.db"), QStringLiteral("scheck.db")}));
    QCOMPARE(rawRows(c.filePath(QStringLiteral("scheck.db")), QStringLiteral("SELECT count(*) FROM Scheck")), QStringList{QStringLiteral("0")});
    QCOMPARE(rawRows(c.filePath(QStringLiteral("Scheckar.db")), QStringLiteral("SELECT group_concat(Scheck_art) FROM Scheckar")),
             QStringList{QStringLiteral("1,3,7")});
}

void TestStore::createCheckbookOverOpenTables()
{
    // A new checkbook in the directory of the open one: its open tables are
    // the source and the target at once.
    QTemporaryDir a;
    const QString checks = makeCheckbook(a.path(), threeChecks);
    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(a.path());
    book.CreateTableLikeWithRows(h.Tbl_Scheck_Art, a.path(), ScheckarFileName());
    book.CreateTableLike(h.Tbl_Scheck, a.path(), ScheckFileName());
    // The check type dialog's table, open all along, writes into the new file.
    auto &types = book.ScheckArt.TBL_ScheckArt;
    types.Last();
    types.Edit();
    book.ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Umbenannt"));
    types.Post();
    const QString typesFile = a.filePath(QStringLiteral("SCHECKAR.DB"));
    QCOMPARE(rawRows(typesFile, QStringLiteral("SELECT Scheckart FROM Scheckar WHERE Scheck_art = 3")),
             QStringList{QStringLiteral("Umbenannt")});
    for (const QString &file : {typesFile, checks})
        QCOMPARE(rawRows(file, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    book.BindCheckbook(a.path());
    QCOMPARE(h.Tbl_Scheck.RecordCount(), 0);
    QCOMPARE(h.Tbl_Scheck_Art.RecordCount(), 3);
}

void TestStore::newCheckbookTakesTypesAsStored()
{
    // The check type dialog's table changes the types while the main
    // window's type table, the source of a new checkbook, stays open.
    QTemporaryDir a;
    makeCheckbook(a.path(), threeChecks);
    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(a.path());
    auto &types = book.ScheckArt.TBL_ScheckArt;
    types.Append();
    book.ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Überweisung"));
    types.Post();
    types.First();
    types.Edit();
    book.ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Inhaberscheck"));
    types.Post();
    QVERIFY(types.FindKey(2));
    types.Delete();
    // Another program added one too.
    rawExec(a.filePath(QStringLiteral("SCHECKAR.DB")), QStringLiteral("INSERT INTO Scheckar VALUES (20, 'Fremd')"));

    QTemporaryDir b;
    book.CreateTableLikeWithRows(h.Tbl_Scheck_Art, b.path(), ScheckarFileName());
    QCOMPARE(rawRows(b.filePath(QStringLiteral("SCHECKAR.DB")), QStringLiteral("SELECT * FROM Scheckar ORDER BY 1")),
             (QStringList{QStringLiteral("1|Inhaberscheck"), QStringLiteral("3|Verrechnungsscheck"),
                          QStringLiteral("4|Überweisung"), QStringLiteral("20|Fremd")}));
}

void TestStore::createCheckbookFailures()
{
    QTemporaryDir a;
    makeCheckbook(a.path(), threeChecks);
    Checkbook book;
    auto &h = book.Hauptfenster;
    book.BindCheckbook(a.path());
    QTemporaryDir base;
    const QString missing = base.filePath(QStringLiteral("gibt/es/nicht"));
    try {
        book.CreateTableLikeWithRows(h.Tbl_Scheck_Art, missing, ScheckarFileName());
        QFAIL("no error");
    } catch (const EDBEngineError &e) {
        QCOMPARE(e.message(), QStringLiteral("Das Verzeichnis '%1' existiert nicht.").arg(missing));
    }
    QVERIFY(QDir(base.path()).isEmpty());
    QVERIFY(h.Tbl_Scheck.Active());
    // A source that is closed has no records to give.
    h.Tbl_Scheck_Art.Close();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, book.CreateTableLikeWithRows(h.Tbl_Scheck_Art, base.path(), ScheckarFileName()));
    QVERIFY(QDir(base.path()).isEmpty());
}

void TestStore::directoryTests()
{
    QTemporaryDir base;
    const QString fresh = base.filePath(QStringLiteral("Scheckbuch 1997"));
    QVERIFY(MakeCheckbookDirectory(fresh));
    QVERIFY(QFileInfo(fresh).isDir());
    QVERIFY(QDir(fresh).isEmpty());
    // An existing directory passes too; an old test file is replaced and removed.
    writeFile(fresh + QStringLiteral("/DIRTST.TST"), "alter Inhalt");
    QVERIFY(MakeCheckbookDirectory(fresh));
    QVERIFY(QDir(fresh).isEmpty());
    // A name under a directory that does not exist.
    const QString deep = base.filePath(QStringLiteral("fehlt/neu"));
    QVERIFY(!MakeCheckbookDirectory(deep));
    QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("fehlt"))));
    // A file in the way.
    QFile blocker(base.filePath(QStringLiteral("datei")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!DirectoryWritable(blocker.fileName()));
}

void TestStore::defaultCheckbook()
{
    QTemporaryDir dir;
    CreateDefaultCheckbook(dir.path());
    const QString types = dir.filePath(QStringLiteral("SCHECKAR.DB"));
    const QString checks = dir.filePath(QStringLiteral("SCHECK.DB"));
    QCOMPARE(rawRows(types, QStringLiteral("SELECT * FROM Scheckar ORDER BY 1")).value(0), QStringLiteral("1|Scheck"));
    QCOMPARE(rawRows(types, QStringLiteral("SELECT count(*) FROM Scheckar")), QStringList{QStringLiteral("3")});
    QCOMPARE(rawRows(checks, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'Scheck'")),
             QStringList{QStringLiteral("CREATE TABLE Scheck (\n  Ausstelldatum DATE,\n  Schecknummer INTEGER,\n"
                                        "  Verwendungszweck VARCHAR(60),\n  Gebucht VARCHAR(10),\n  Betrag CURRENCY,\n"
                                        "  Scheck_art INTEGER,\n  Buchdatum DATE,\n  Konto INTEGER\n)")});
    // Laid out again: a checkbook that holds checks and types stays as it is.
    rawExec(checks, QStringLiteral("INSERT INTO Scheck (Schecknummer) VALUES (1)"));
    rawExec(types, QStringLiteral("INSERT INTO Scheckar VALUES (9, 'Eigen')"));
    const QByteArray before = dirState(dir.path());
    CreateDefaultCheckbook(dir.path());
    QCOMPARE(dirState(dir.path()), before);
    // So does one that cannot be read.
    writeFile(checks, "kaputt");
    const QByteArray damaged = dirState(dir.path());
    const QStringList report = CreateDefaultCheckbook(dir.path());
    QCOMPARE(dirState(dir.path()), damaged);
    QVERIFY2(report.value(0).contains(QStringLiteral("bleibt unberührt")), qPrintable(report.join(u'\n')));
}

void TestStore::killedWhilePosting()
{
    QTemporaryDir dir;
    const QString file = makeCheckbook(dir.path());
    int lastAck = 0;
    int stored = 0;
    // Three runs, each killed at another moment.
    for (const int acksBeforeKill : {25, 60, 5}) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--post-until-killed"), dir.path(), QString::number(stored + 1)});
        child.start();
        QVERIFY(child.waitForStarted());
        QByteArray out;
        int acks = 0;
        while (acks < acksBeforeKill) {
            QVERIFY2(child.waitForReadyRead(20000), "the child posts nothing");
            out += child.readAllStandardOutput();
            acks = static_cast<int>(out.count('\n'));
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        out += child.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                lastAck = std::max(lastAck, line.toInt());
        }

        // Every acknowledged post is there, whole; at most the one in flight
        // beyond it; the file is sound.
        QCOMPARE(rawRows(file, QStringLiteral("PRAGMA integrity_check"), RawAccess::ReadWrite),
                 QStringList{QStringLiteral("ok")});
        const QStringList rows = rawRows(file, QStringLiteral("SELECT Schecknummer, Verwendungszweck, Betrag, Gebucht FROM Scheck ORDER BY Schecknummer"),
                                         RawAccess::ReadWrite);
        QVERIFY2(rows.size() == lastAck || rows.size() == lastAck + 1, qPrintable(QString::number(rows.size())));
        for (int i = 0; i < rows.size(); ++i) {
            const int n = i + 1;
            QCOMPARE(rows[i], QStringLiteral("%1|Zweck %1|%2|Nein").arg(n).arg(QString::number(n * 1.25, 'g', 15)));
        }
        stored = static_cast<int>(rows.size());
        lastAck = stored;
    }
    // The program opens the checkbook afterwards as usual.
    Checkbook book;
    book.BindCheckbook(dir.path());
    QCOMPARE(book.Hauptfenster.Tbl_Scheck.RecordCount(), stored);
}

void TestStore::directoryWithoutWriteAccess()
{
    QTemporaryDir dir;
    makeCheckbook(dir.path(), threeChecks);
    // The files could be written; the directory cannot (no journal, no new file).
    QFile::setPermissions(dir.filePath(QStringLiteral("SCHECK.DB")), QFileDevice::Permissions(0x6666));
    QFile::setPermissions(dir.filePath(QStringLiteral("SCHECKAR.DB")), QFileDevice::Permissions(0x6666));
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    const QByteArray before = dirState(dir.path());

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--without-write-access"), dir.path()});
    if (::geteuid() == 0) {
        // The superuser writes everywhere; the child works as nobody.
        child.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
    }
    child.start();
    QVERIFY2(child.waitForFinished(20000), "the child working as nobody did not finish within 20 s");
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    QVERIFY2(child.exitCode() == 0, qPrintable(lines.join(u'\n') + QString::fromUtf8(child.readAllStandardError())));

    const QString noAccess = QStringLiteral("kann nicht geschrieben werden: keine Schreibberechtigung für das Verzeichnis '%1'.")
                                 .arg(dir.path());
    QCOMPARE(lines.value(0), QStringLiteral("bound 3"));
    QCOMPARE(lines.value(1), QStringLiteral("post: Die Datei '%1/SCHECK.DB' ").arg(dir.path()) + noAccess);
    QCOMPARE(lines.value(2), QStringLiteral("state: insert"));
    QCOMPARE(lines.value(3), QStringLiteral("delete: Die Datei '%1/SCHECK.DB' ").arg(dir.path()) + noAccess);
    QCOMPARE(lines.value(4), QStringLiteral("create: Die Datei '%1/SCHECK.DB' ").arg(dir.path()) + noAccess);
    QCOMPARE(lines.value(5), QStringLiteral("writable: false"));
    QCOMPARE(lines.value(6), QStringLiteral("make: false"));
    QCOMPARE(dirState(dir.path()), before);
}

void TestStore::typedDirectory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("directory");
    auto row = [](const char *name, const char *typed, const char *directory) {
        QTest::newRow(name) << QString::fromUtf8(typed) << QString::fromUtf8(directory);
    };
    row("the root stays the root", "/", "/");
    row("the root from above", "/..", "/");
    row("above the root", "/../../daten", "/daten");
    row("absolute", "/daten/Scheck 1997", "/daten/Scheck 1997");
    row("trailing slash", "/daten/buch/", "/daten/buch");
    row("doubled slashes", "//daten///buch", "/daten/buch");
    row("dots", "/daten/./alt/../buch", "/daten/buch");
    row("home alone", "~", "/home/anna");
    row("below home", "~/Bücher", "/home/anna/Bücher");
    row("a name starting with ~", "~alt", "/liste/~alt");
    row("relative", "Neu/Buch", "/liste/Neu/Buch");
    row("relative upwards", "../Nachbar", "/Nachbar");
    row("letter case stays", "SCHECK/Buch", "/liste/SCHECK/Buch");
    row("empty", "", "");
}

// A typed path is taken from home or from the list's directory and ends
// absolute and clean.
void TestStore::typedDirectory()
{
    QFETCH(QString, typed);
    QFETCH(QString, directory);
    QCOMPARE(ResolveCheckbookDirectory(typed, QStringLiteral("/liste"), QStringLiteral("/home/anna")), directory);
}

// What cannot be a checkbook directory is named; a directory that is not
// there yet, or is one, is fine; the table file is found in any case.
void TestStore::directoryProblems()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("datei")), "x");
    QCOMPARE(CheckbookDirectoryProblem(dir.path()), QString());
    QCOMPARE(CheckbookDirectoryProblem(dir.filePath(QStringLiteral("fehlt/auch"))), QString());
    QCOMPARE(CheckbookDirectoryProblem(dir.filePath(QStringLiteral("datei"))),
             dir.filePath(QStringLiteral("datei")) + QStringLiteral(" ist eine Datei und kein Verzeichnis!"));
    const QString longest = QStringLiteral("/") + QString(254, u'a');
    QCOMPARE(CheckbookDirectoryProblem(longest), QString());
    QCOMPARE(CheckbookDirectoryProblem(longest + u'a'),
             QStringLiteral("Der Pfad des Scheckbuchs ist zu lang (256 Zeichen). Erlaubt sind höchstens 255 Zeichen."));

    QVERIFY(!HasCheckbook(dir.path()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("SCHECK.DB")));
    QVERIFY(!HasCheckbook(dir.path())); // a directory of that name is no table
    for (const char *name : {"scheck.db", "Scheck.DB"}) {
        QTemporaryDir book;
        writeFile(book.filePath(QString::fromLatin1(name)), "");
        QVERIFY2(HasCheckbook(book.path()), name);
    }
}

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--post-until-killed") == 0) {
        QCoreApplication app(argc, argv);
        return postUntilKilled(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    if (argc >= 3 && qstrcmp(argv[1], "--without-write-access") == 0) {
        QCoreApplication app(argc, argv);
        SetRegionalSettings(german());
        return withoutWriteAccess(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store.moc"
