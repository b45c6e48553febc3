// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs on one checkbook, each with its own datasets and connections:
// every save or delete that meets another program's change is refused with
// the message and leaves every check as one program saved it; a write lock
// held by a third program stops a save with its message and writes nothing;
// each program reads the other's commits while idle. Every case runs on a
// checkbook directory and on a checkbook on a private PostgreSQL server.
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "tables/dberrors.h"
#include "tables/engine.h"

#include "support/germandates.h"
#include "support/privatepostgres.h"
#include "support/servercheckbook.h"
#include "support/rawsqlite.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace testsupport;

namespace {

const QString CheckConflict = QStringLiteral(
    "Der Scheck wurde inzwischen in einem anderen Programm geändert oder gelöscht. Die Liste zeigt jetzt den "
    "gespeicherten Stand.");
const QString TypeConflict = QStringLiteral(
    "Die Scheckart wurde inzwischen in einem anderen Programm geändert oder gelöscht. Die Liste zeigt jetzt den "
    "gespeicherten Stand.");

// The private server of the server's cases; null where none can run.
PrivatePostgres *g_server = nullptr;

const QString ThreeChecks = QStringLiteral(
    "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, Scheck_art) VALUES "
    "('2026-01-05', 1001, 'Miete', 'Nein', 500, 1), ('2026-01-06', 1002, 'Strom', 'Nein', 50.5, 2), "
    "('2026-01-07', 1003, 'Wasser', 'Ja', 20, 1)");

// Where a case's checkbook lives: a temporary directory, or the database of
// the private server, made anew. Holds three checks: 1001 (open), 1002
// (open), 1003 (booked).
struct Place {
    QTemporaryDir dir;
    bool server;
    QString location; // what the programs bind

    explicit Place(bool onServer) : server(onServer)
    {
        if (!server) {
            location = dir.path();
            CreateDefaultCheckbook(location);
            rawExec(dir.filePath(QStringLiteral("SCHECK.DB")), ThreeChecks);
            return;
        }
        location = g_server->uri();
        makeServerCheckbook(location);
        QVERIFY(g_server->sql(ThreeChecks));
    }

    // The rows of sql on the checkbook, columns joined by "|"; file is the
    // table file it reads in a directory.
    QStringList rows(const QString &sql, const QString &file = QStringLiteral("SCHECK.DB"))
    {
        if (!server)
            return rawRows(dir.filePath(file), sql);
        const QString text = g_server->value(sql);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    // The checks as number, purpose, flag and amount with two decimals.
    QStringList stored()
    {
        return rows(server ? QStringLiteral("SELECT schecknummer, verwendungszweck, gebucht, betrag FROM scheck "
                                            "ORDER BY schecknummer")
                           : QStringLiteral("SELECT Schecknummer, Verwendungszweck, Gebucht, printf('%.2f', Betrag) "
                                            "FROM Scheck ORDER BY Schecknummer"));
    }
};

// A third program that holds the write lock of the check table until released.
struct ThirdProgram {
    Place &place;
    sqlite3 *db = nullptr;
    QProcess holder;

    explicit ThirdProgram(Place &p) : place(p) {}
    ~ThirdProgram() { release(); }

    void lock()
    {
        if (!place.server) {
            QCOMPARE(sqlite3_open(QFile::encodeName(place.dir.filePath(QStringLiteral("SCHECK.DB"))).constData(), &db),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            return;
        }
        holder.setProcessEnvironment(PrivatePostgres::cleanEnvironment());
        holder.start(PrivatePostgres::binDir() + QStringLiteral("/psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), g_server->socketDir(),
                      QStringLiteral("-p"), QString::number(g_server->port()), QStringLiteral("-U"),
                      PrivatePostgres::superuser(), QStringLiteral("-d"), QStringLiteral("scheckbuch"),
                      QStringLiteral("-c"), QStringLiteral("BEGIN; LOCK TABLE scheck IN EXCLUSIVE MODE; "
                                                           "SELECT pg_sleep(30); COMMIT;")});
        QTRY_COMPARE_WITH_TIMEOUT(g_server->value(QStringLiteral(
                                      "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                      "WHERE c.relname = 'scheck' AND l.mode = 'ExclusiveLock' AND l.granted")),
                                  QStringLiteral("1"), 5000);
    }

    void release()
    {
        if (db) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
        if (holder.state() != QProcess::NotRunning) {
            g_server->value(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                           "WHERE query LIKE '%pg_sleep(30)%' AND pid <> pg_backend_pid()"));
            holder.waitForFinished(5000);
        }
    }
};

// One program: its checkbook bound to dir, the register on check number.
struct Program {
    Checkbook book;
    HauptfensterData &h = book.Hauptfenster;
    explicit Program(const QString &dir)
    {
        h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Schecknummer"));
        book.BindCheckbook(dir);
    }
    TTable &checks() { return h.Tbl_Scheck; }
    void go(int number)
    {
        for (checks().First(); !checks().Eof(); checks().Next()) {
            if (h.Tbl_ScheckSchecknummer->AsInteger() == number)
                return;
        }
        QFAIL(qPrintable(QStringLiteral("no check %1").arg(number)));
    }
    void edit(int number, const QString &field, const QString &text)
    {
        go(number);
        checks().Edit();
        h.Tbl_Scheck.FieldByName(field)->SetAsString(text);
    }
    // What the operation raised; empty when it went through.
    static QString outcome(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

class TestTwoPrograms : public QObject {
    Q_OBJECT

    PrivatePostgres m_server;
    QString m_serverProblem;

    // The server's cases need the private server.
    void onPlace(bool server)
    {
        if (server && !m_serverProblem.isEmpty())
            QSKIP(qPrintable(m_serverProblem));
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("directory") << false;
        QTest::newRow("server") << true;
    }
    void initTestCase()
    {
        SetRegionalSettings(german());
        SetBusyTimeout(300);
        m_serverProblem = PrivatePostgres::unavailableReason();
        if (m_serverProblem.isEmpty() && !m_server.start(&m_serverProblem))
            QFAIL(qPrintable(QStringLiteral("private PostgreSQL server: ") + m_serverProblem));
        g_server = &m_server;
    }
    void init()
    {
        QFETCH_GLOBAL(bool, server);
        onPlace(server);
    }

    void interleavings_data();
    void interleavings();
    void checkTypes_data();
    void checkTypes();
    void lockedByAThirdProgram();
    void readsTheOthersCommits();
    void refreshDropsTheUntouchedNewCheck();
};

void TestTwoPrograms::interleavings_data()
{
    // B works first on a register both read; then A, whose copy is stale,
    // saves or deletes; A's second try applies what A typed on purpose.
    QTest::addColumn<QString>("otherDoes");
    QTest::addColumn<QString>("thenDoes");
    QTest::addColumn<QString>("refused");    // A's first try: empty when it goes through
    QTest::addColumn<QStringList>("between"); // the checks after A's first try
    QTest::addColumn<QStringList>("after");   // after A's second try (empty: none)
    const QStringList original{QStringLiteral("1001|Miete|Nein|500.00"), QStringLiteral("1002|Strom|Nein|50.50"),
                               QStringLiteral("1003|Wasser|Ja|20.00")};
    QTest::newRow("edit/edit: the other's amount stays, the purpose comes on the second save")
        << "amount 1002" << "purpose 1002" << CheckConflict
        << QStringList{original[0], QStringLiteral("1002|Strom|Nein|77.00"), original[2]}
        << QStringList{original[0], QStringLiteral("1002|Gas|Nein|77.00"), original[2]};
    QTest::newRow("book/edit: the booking is not undone")
        << "book 1001" << "purpose 1001" << CheckConflict
        << QStringList{QStringLiteral("1001|Miete|Ja|500.00"), original[1], original[2]}
        << QStringList{QStringLiteral("1001|Gas|Ja|500.00"), original[1], original[2]};
    QTest::newRow("delete/edit: what was typed is saved again only on purpose")
        << "delete 1002" << "purpose 1002" << CheckConflict << QStringList{original[0], original[2]}
        << QStringList{original[0], QStringLiteral("1002|Gas|Nein|50.50"), original[2]};
    QTest::newRow("edit/delete: a changed check is not deleted unseen")
        << "amount 1002" << "delete 1002" << CheckConflict
        << QStringList{original[0], QStringLiteral("1002|Strom|Nein|77.00"), original[2]}
        << QStringList{original[0], original[2]};
    QTest::newRow("delete/delete: the second program is told")
        << "delete 1002" << "delete 1002" << CheckConflict << QStringList{original[0], original[2]} << QStringList();
    QTest::newRow("delete and a new check with the freed row id: the new check is safe from a delete")
        << "delete 1003, insert 2000" << "delete 1003" << CheckConflict
        << QStringList{original[0], original[1], QStringLiteral("2000|Neu|Nein|9.00")} << QStringList();
    QTest::newRow("delete and a new check with the freed row id: the new check is safe from an edit")
        << "delete 1003, insert 2000" << "purpose 1003" << CheckConflict
        << QStringList{original[0], original[1], QStringLiteral("2000|Neu|Nein|9.00")}
        << QStringList{original[0], original[1], QStringLiteral("1003|Gas|Ja|20.00"), QStringLiteral("2000|Neu|Nein|9.00")};
    QTest::newRow("edits of different checks both go through")
        << "amount 1001" << "purpose 1002" << QString()
        << QStringList{QStringLiteral("1001|Miete|Nein|77.00"), QStringLiteral("1002|Gas|Nein|50.50"), original[2]}
        << QStringList();
}

void TestTwoPrograms::interleavings()
{
    QFETCH(QString, otherDoes);
    QFETCH(QString, thenDoes);
    QFETCH(QString, refused);
    QFETCH(QStringList, between);
    QFETCH(QStringList, after);
    QFETCH_GLOBAL(bool, server);
    Place place(server);
    Program a(place.location);
    Program b(place.location);
    // A has seen every check before B starts.
    for (a.checks().First(); !a.checks().Eof(); a.checks().Next())
        a.h.Tbl_ScheckVerwendungszweck->AsString();

    for (const QString &step : otherDoes.split(QStringLiteral(", "))) {
        const QString verb = step.section(u' ', 0, 0);
        const int number = step.section(u' ', 1).toInt();
        if (verb == u"amount") {
            b.edit(number, QStringLiteral("Betrag"), QStringLiteral("77"));
            b.checks().Post();
        } else if (verb == u"book") {
            b.edit(number, QStringLiteral("Gebucht"), QStringLiteral("Ja"));
            b.h.Tbl_ScheckBuchdatum->SetAsString(QStringLiteral("10.01.2026"));
            b.checks().Post();
        } else if (verb == u"delete") {
            b.go(number);
            b.checks().Delete();
        } else if (verb == u"insert") {
            b.checks().Append();
            b.h.Tbl_ScheckSchecknummer->SetAsInteger(number);
            b.h.Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("Neu"));
            b.h.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein"));
            b.h.Tbl_ScheckBetrag->SetAsFloat(9);
            b.checks().Post();
        }
    }

    const QString verb = thenDoes.section(u' ', 0, 0);
    const int number = thenDoes.section(u' ', 1).toInt();
    // A still shows its copy: the check it acts on is chosen there.
    int row = -1;
    for (int r = 0; r < a.checks().RowCount(); ++r) {
        if (a.checks().RowText(r, a.h.Tbl_ScheckSchecknummer) == QString::number(number))
            row = r;
    }
    QVERIFY(row >= 0);
    a.checks().GotoRow(row);
    QCOMPARE(a.h.Tbl_ScheckSchecknummer->AsInteger(), number);
    std::function<void()> operation;
    if (verb == u"purpose") {
        a.checks().Edit();
        a.h.Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("Gas"));
        operation = [&] { a.checks().Post(); };
    } else {
        operation = [&] { a.checks().Delete(); };
    }
    QCOMPARE(Program::outcome(operation), refused);
    QCOMPARE(place.stored(), between);
    if (refused.isEmpty())
        return;
    // A's register shows what is stored now; the refused check is current
    // when it still exists, with what A typed over the fresh values.
    QCOMPARE(a.checks().RecordCount(), between.size());
    if (verb == u"purpose") {
        QVERIFY(a.checks().State() != TDataSetState::dsBrowse);
        QCOMPARE(a.h.Tbl_ScheckVerwendungszweck->AsString(), QStringLiteral("Gas"));
        QCOMPARE(a.h.Tbl_ScheckSchecknummer->AsInteger(), number);
        // The other program's change is what A sees under its own.
        if (otherDoes == u"amount 1002")
            QCOMPARE(a.h.Tbl_ScheckBetrag->AsFloat(), 77.0);
        if (otherDoes == u"book 1001")
            QCOMPARE(a.h.Tbl_ScheckGebucht->AsString(), QStringLiteral("Ja"));
    } else {
        QCOMPARE(a.checks().State(), TDataSetState::dsBrowse);
    }
    if (after.isEmpty())
        return;
    // The second try is done on purpose, over the fresh values.
    QCOMPARE(Program::outcome(operation), QString());
    QCOMPARE(place.stored(), after);
}

void TestTwoPrograms::checkTypes_data()
{
    QTest::addColumn<bool>("otherRenames"); // else the other program deletes type 3
    QTest::addColumn<bool>("thenDeletes");  // else this one renames it
    QTest::addColumn<QStringList>("types");
    QTest::newRow("rename, then a stale delete") << true << true << QStringList{QStringLiteral("3|Anders")};
    QTest::newRow("delete, then a stale rename") << false << false << QStringList();
    QTest::newRow("rename, then a stale rename") << true << false << QStringList{QStringLiteral("3|Anders")};
}

void TestTwoPrograms::checkTypes()
{
    QFETCH(bool, otherRenames);
    QFETCH(bool, thenDeletes);
    QFETCH(QStringList, types);
    QFETCH_GLOBAL(bool, server);
    Place place(server);
    Program a(place.location);
    Program b(place.location);
    TTable &mine = a.book.ScheckArt.TBL_ScheckArt;
    TTable &theirs = b.book.ScheckArt.TBL_ScheckArt;
    QVERIFY(mine.FindKey(3));
    QVERIFY(theirs.FindKey(3));
    if (otherRenames) {
        theirs.Edit();
        b.book.ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Anders"));
        theirs.Post();
    } else {
        theirs.Delete();
    }
    const QString message = Program::outcome([&] {
        if (thenDeletes) {
            mine.Delete();
        } else {
            mine.Edit();
            a.book.ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Meins"));
            mine.Post();
        }
    });
    QCOMPARE(message, TypeConflict);
    QCOMPARE(place.rows(QStringLiteral("SELECT Scheck_art, Scheckart FROM Scheckar WHERE Scheck_art = 3"),
                        QStringLiteral("SCHECKAR.DB")),
             types);
}

void TestTwoPrograms::lockedByAThirdProgram()
{
    QFETCH_GLOBAL(bool, server);
    Place place(server);
    Program a(place.location);
    ThirdProgram third(place);
    third.lock();
    a.edit(1002, QStringLiteral("Verwendungszweck"), QStringLiteral("Gas"));
    QCOMPARE(Program::outcome([&] { a.checks().Post(); }), DbMessages::CheckbookLocked());
    // The typed check stays, nothing is half-written.
    QCOMPARE(a.checks().State(), TDataSetState::dsEdit);
    QCOMPARE(a.h.Tbl_ScheckVerwendungszweck->AsString(), QStringLiteral("Gas"));
    third.release();
    QCOMPARE(place.rows(QStringLiteral("SELECT Verwendungszweck FROM Scheck WHERE Schecknummer = 1002")),
             QStringList{QStringLiteral("Strom")});
    a.checks().Post();
    QCOMPARE(place.rows(QStringLiteral("SELECT Verwendungszweck FROM Scheck WHERE Schecknummer = 1002")),
             QStringList{QStringLiteral("Gas")});
    // A new check meets the same lock the same way.
    third.lock();
    a.checks().Append();
    a.h.Tbl_ScheckSchecknummer->SetAsInteger(1004);
    QCOMPARE(Program::outcome([&] { a.checks().Post(); }), DbMessages::CheckbookLocked());
    QCOMPARE(a.checks().State(), TDataSetState::dsInsert);
    third.release();
    a.checks().Post();
    QCOMPARE(place.rows(QStringLiteral("SELECT count(*) FROM Scheck")), QStringList{QStringLiteral("4")});
}

void TestTwoPrograms::readsTheOthersCommits()
{
    QFETCH_GLOBAL(bool, server);
    Place place(server);
    Program a(place.location);
    Program b(place.location);
    a.book.Monitor.Start();
    // A stands on 1003 with a new check being typed after it.
    a.go(1003);
    a.checks().Append();
    a.h.Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("getippt"));
    // B adds a check before the others and books 1001.
    b.checks().Append();
    b.h.Tbl_ScheckSchecknummer->SetAsInteger(999);
    b.h.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein"));
    b.h.Tbl_ScheckBetrag->SetAsFloat(1);
    b.checks().Post();
    b.edit(1001, QStringLiteral("Gebucht"), QStringLiteral("Ja"));
    b.checks().Post();
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(a.checks().RecordCount(), 4, 2000);
    qInfo("read again after %lld ms", static_cast<long long>(clock.elapsed()));
    // The typed check and its place stay; the open balance follows.
    QCOMPARE(a.checks().State(), TDataSetState::dsInsert);
    QCOMPARE(a.h.Tbl_ScheckVerwendungszweck->AsString(), QStringLiteral("getippt"));
    QCOMPARE(a.checks().CurrentRow(), 4);
    QCOMPARE(a.checks().RowText(0, a.h.Tbl_ScheckSchecknummer), QStringLiteral("999"));
    QCOMPARE(a.checks().RowText(1, a.h.Tbl_ScheckGebucht), QStringLiteral("Ja"));
    QTRY_COMPARE_WITH_TIMEOUT(a.h.SQL_SchecksSumme->AsFloat(), 51.5, 2000);

    // While A edits a stored check, it reads nothing until the edit ends.
    a.checks().Cancel();
    a.go(1002);
    a.checks().Edit();
    b.go(1003);
    b.checks().Delete();
    QTest::qWait(3 * a.book.Monitor.Interval());
    QCOMPARE(a.checks().RecordCount(), 4);
    a.checks().Cancel();
    QTRY_COMPARE_WITH_TIMEOUT(a.checks().RecordCount(), 3, 2000);
    QCOMPARE(a.h.Tbl_ScheckSchecknummer->AsInteger(), 1002);
}

void TestTwoPrograms::refreshDropsTheUntouchedNewCheck()
{
    // The refresh after start: the new check nobody typed into goes, and the
    // rows are read again at the first request.
    QFETCH_GLOBAL(bool, server);
    Place place(server);
    Program a(place.location);
    Program b(place.location);
    a.checks().Append();
    b.go(1001);
    b.checks().Delete();
    a.checks().BeforePost = [&](TDataSet &) {
        // As the register's save rule does with a check without number.
        if (a.h.Tbl_ScheckSchecknummer->IsNull()) {
            a.checks().Cancel();
            throw EAbort();
        }
    };
    a.h.Tbl_ScheckScheck_art->SetAsInteger(1); // the preset type marks it changed
    a.checks().Refresh();
    QCOMPARE(a.checks().State(), TDataSetState::dsBrowse);
    QCOMPARE(a.checks().RecordCount(), 2);
}

QTEST_GUILESS_MAIN(TestTwoPrograms)
#include "tst_twoprograms.moc"
