// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs on one checkbook, as a family or an office has it: this
// program through its real windows, the other a process of its own (this
// test run again with --peer) that changes the checkbook through its own
// datasets. What the other saves appears here without a word; what this one
// saves over a change of the other is refused with the message and kept in
// the entry row; nothing is overwritten or deleted unseen. Every case runs
// on a checkbook directory and on a checkbook on a private PostgreSQL server.
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "boundwidgets/dblookupcombo.h"
#include "register/entryrow.h"
#include "store/checkbook.h"
#include "tables/engine.h"

#include "ui/errorreport.h"

#include "support/germandates.h"
#include "support/privatepostgres.h"
#include "support/servercheckbook.h"
#include "support/wholeprogram.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace testsupport;

namespace {

const QString CheckConflict = QStringLiteral(
    "Der Scheck wurde inzwischen in einem anderen Programm geändert oder gelöscht. Die Liste zeigt jetzt den "
    "gespeicherten Stand.");

// The other program: binds the checkbook in directory and carries out the
// steps ("amount 1002 77", "book 1001", "delete 1002", "insert 2000"), each
// saved at once; exit 0 when all went through.
int runPeer(const QString &directory, const QStringList &steps)
{
    SetRegionalSettings(german());
    Checkbook book;
    HauptfensterData &h = book.Hauptfenster;
    try {
        h.Tbl_Scheck.SetIndexFieldNames(QStringLiteral("Schecknummer"));
        book.BindCheckbook(directory);
        auto go = [&](int number) {
            for (h.Tbl_Scheck.First(); !h.Tbl_Scheck.Eof(); h.Tbl_Scheck.Next()) {
                if (h.Tbl_ScheckSchecknummer->AsInteger() == number)
                    return;
            }
            throw Exception(QStringLiteral("no check %1").arg(number));
        };
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const int number = words.value(1).toInt();
            if (words[0] == u"amount") {
                go(number);
                h.Tbl_Scheck.Edit();
                h.Tbl_ScheckBetrag->SetAsString(words.value(2));
            } else if (words[0] == u"book") {
                go(number);
                h.Tbl_Scheck.Edit();
                h.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Ja"));
                h.Tbl_ScheckBuchdatum->SetAsString(QStringLiteral("10.01.2026"));
            } else if (words[0] == u"delete") {
                go(number);
                h.Tbl_Scheck.Delete();
                continue;
            } else if (words[0] == u"insert") {
                h.Tbl_Scheck.Append();
                h.Tbl_ScheckAusstelldatum->SetAsString(QStringLiteral("02.01.2026"));
                h.Tbl_ScheckSchecknummer->SetAsInteger(number);
                h.Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("vom anderen"));
                h.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein"));
                h.Tbl_ScheckBetrag->SetAsFloat(9);
                h.Tbl_ScheckScheck_art->SetAsInteger(1);
            }
            h.Tbl_Scheck.Post();
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

QString self;
// The private server of the server's cases; null where none can run.
PrivatePostgres *g_server = nullptr;

struct Program : WholeProgram {
    bool server;
    // On the server, the checkbook is the one of its database.
    explicit Program(bool onServer) : server(onServer)
    {
        const QStringList checks{QStringLiteral("'2026-01-05', 1001, 'Miete', 'Nein', 500, 1"),
                                 QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 2"),
                                 QStringLiteral("'2026-01-07', 1003, 'Wasser', 'Ja', 20, 1")};
        if (!server) {
            seed(checks);
            return;
        }
        checkbookDirectory = g_server->uri();
        makeServerCheckbook(checkbookDirectory);
        QVERIFY(g_server->sql(QStringLiteral("INSERT INTO scheck (%1) VALUES (%2)")
                                  .arg(CheckColumns, checks.join(QStringLiteral("), (")))));
    }
    // The purpose and the amount (two decimals) of check number as stored.
    QStringList purposeAndAmount(int number)
    {
        if (!server)
            return checks(QStringLiteral("SELECT Verwendungszweck, printf('%.2f', Betrag) FROM Scheck "
                                         "WHERE Schecknummer = %1")
                              .arg(number));
        return {g_server->value(QStringLiteral("SELECT verwendungszweck || '|' || betrag FROM scheck "
                                               "WHERE schecknummer = %1")
                                    .arg(number))};
    }
    QStringList numbers()
    {
        const QString sql = QStringLiteral("SELECT Schecknummer FROM Scheck ORDER BY Schecknummer");
        return server ? g_server->value(sql).split(u'\n') : checks(sql);
    }
    TEntryRow &row() { return *program->EntryRow; }
    TTable &table() { return data().Tbl_Scheck; }

    // The other program's steps, done and saved before this returns.
    void other(const QStringList &steps)
    {
        QProcess peer;
        QStringList arguments{QStringLiteral("--peer"), checkbookDirectory};
        peer.start(self, arguments + steps);
        QVERIFY2(peer.waitForFinished(30000), "the other program did not end");
        QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());
    }

    // The row the register shows check number at; -1 when it shows none.
    int rowOf(int number)
    {
        TDBGridModel *model = program->DBGrid1->GridModel();
        const int column = model->ColumnOfField(QStringLiteral("Schecknummer"));
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, column).data().toString() == QString::number(number))
                return r;
        }
        return -1;
    }
    QString shown(int number, const QString &field)
    {
        TDBGridModel *model = program->DBGrid1->GridModel();
        const int row = rowOf(number);
        return row < 0 ? QString() : model->index(row, model->ColumnOfField(field)).data().toString();
    }
    // A click on the row of check number, as a mouse gives it.
    void click(int number)
    {
        TDBGrid *grid = program->DBGrid1;
        const QRect cell = grid->visualRect(grid->GridModel()->index(rowOf(number), 2));
        QVERIFY(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();
    }
    // Types text into the purpose field, replacing what it shows.
    void typePurpose(const QString &text)
    {
        row().DBEdit2->setFocus();
        row().DBEdit2->selectAll();
        QTest::keyClicks(row().DBEdit2, text);
    }
};

} // namespace

class TestTwoProgramsFlows : public QObject {
    Q_OBJECT

    PrivatePostgres m_server;
    QString m_serverProblem;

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
        SetBusyTimeout(500);
        m_serverProblem = PrivatePostgres::unavailableReason();
        if (m_serverProblem.isEmpty() && !m_server.start(&m_serverProblem))
            QFAIL(qPrintable(QStringLiteral("private PostgreSQL server: ") + m_serverProblem));
        g_server = &m_server;
    }
    void init()
    {
        QFETCH_GLOBAL(bool, server);
        if (server && !m_serverProblem.isEmpty())
            QSKIP(qPrintable(m_serverProblem));
    }

    void theOthersChecksAppear()
    {
        QFETCH_GLOBAL(bool, server);
        Program p(server);
        p.start();
        // A new check is being typed here while the other program works.
        QCOMPARE(p.table().State(), TDataSetState::dsInsert);
        QTest::keyClicks(p.row().DateEdit1, QStringLiteral("2.1.2026"));
        QTest::keyClick(p.row().DateEdit1, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(p.row().DBEdit1), 2000);
        QTest::keyClicks(p.row().DBEdit1, QStringLiteral("1005"));
        QTest::keyClick(p.row().DBEdit1, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(p.row().DBEdit2), 2000);
        QTest::keyClicks(p.row().DBEdit2, QStringLiteral("halb getippt"));
        p.other({QStringLiteral("insert 2000"), QStringLiteral("book 1001")});
        QTRY_VERIFY_WITH_TIMEOUT(p.rowOf(2000) >= 0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(p.shown(1001, QStringLiteral("Gebucht")), QStringLiteral("Ja"), 2000);
        // What was typed stays where it was typed, the new check last.
        QCOMPARE(p.row().DBEdit2->text(), QStringLiteral("halb getippt"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p.row().DBEdit2));
        QCOMPARE(p.table().State(), TDataSetState::dsInsert);
        QCOMPARE(p.table().CurrentRow(), 4);
        // The open balance follows: 1001 left it, 2000 came.
        QTRY_COMPARE_WITH_TIMEOUT(p.row().DBText1->text(), QStringLiteral("59,50 €"), 2000);
        QVERIFY(p.boxes.isEmpty());
    }

    void aStaleEditIsRefusedAndKept()
    {
        QFETCH_GLOBAL(bool, server);
        Program p(server);
        p.start();
        p.table().Cancel();
        p.click(1002);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 1002);
        p.typePurpose(QStringLiteral("Gas"));
        QCOMPARE(p.table().State(), TDataSetState::dsEdit);
        p.other({QStringLiteral("amount 1002 77")});
        // The save names the check by what this program read: refused.
        RunGuarded(&p.main(), [&] { p.program->DBNavigator2->BtnClick(TNavigateBtn::nbPost); });
        QCOMPARE(p.boxTexts(), QStringList{CheckConflict});
        QCOMPARE(p.purposeAndAmount(1002), QStringList{QStringLiteral("Strom|77.00")});
        // The entry row: the other's amount, this one's purpose over it.
        QCOMPARE(p.row().DBEdit2->text(), QStringLiteral("Gas"));
        QCOMPARE(p.data().Tbl_ScheckBetrag->AsFloat(), 77.0);
        QCOMPARE(p.shown(1002, QStringLiteral("Verwendungszweck")), QStringLiteral("Gas"));
        // Saved again on purpose: both changes are kept.
        RunGuarded(&p.main(), [&] { p.program->DBNavigator2->BtnClick(TNavigateBtn::nbPost); });
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.purposeAndAmount(1002), QStringList{QStringLiteral("Gas|77.00")});
    }

    void deletingWhatTheOtherDeleted()
    {
        QFETCH_GLOBAL(bool, server);
        Program p(server);
        p.start();
        p.table().Cancel();
        p.click(1002);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 1002);
        // The other deletes 1002 and saves a new check, which may get the
        // deleted row's identity.
        p.other({QStringLiteral("delete 1002"), QStringLiteral("insert 1004")});
        RunGuarded(&p.main(), [&] { p.program->DBNavigator2->BtnClick(TNavigateBtn::nbDelete); });
        QCOMPARE(p.questions, QStringList{QStringLiteral("Datensatz löschen?")});
        QCOMPARE(p.boxTexts(), QStringList{CheckConflict});
        QCOMPARE(p.numbers(), (QStringList{QStringLiteral("1001"), QStringLiteral("1003"), QStringLiteral("1004")}));
        QCOMPARE(p.rowOf(1002), -1);
        QVERIFY(p.rowOf(1004) >= 0);
    }

    void refreshWorksAtTheFirstClick()
    {
        QFETCH_GLOBAL(bool, server);
        Program p(server);
        p.start();
        // Nothing is read while idle here: only the refresh reads.
        p.program->Book->Monitor.Stop();
        p.other({QStringLiteral("insert 2000")});
        QCOMPARE(p.rowOf(2000), -1);
        // The untouched new check is pending, as after every start and save.
        QCOMPARE(p.table().State(), TDataSetState::dsInsert);
        RunGuarded(&p.main(), [&] { p.program->DBNavigator2->BtnClick(TNavigateBtn::nbRefresh); });
        QVERIFY(p.rowOf(2000) >= 0);
        QVERIFY(p.boxes.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--peer") == 0) {
        QCoreApplication app(argc, argv);
        QStringList steps;
        for (int i = 3; i < argc; ++i)
            steps << QString::fromLocal8Bit(argv[i]);
        return runPeer(QString::fromLocal8Bit(argv[2]), steps);
    }
    QApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    TestTwoProgramsFlows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twoprograms_flows.moc"
