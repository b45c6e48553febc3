// SPDX-License-Identifier: GPL-3.0-or-later
// The sums dialog, the overview by check type and the check type dialog as a
// user opens them from the main window: the whole program on a small
// checkbook in a temporary directory, the windows' controls read as shown,
// and what lands in the table files read back with SQLite.
#include "boundwidgets/boundhooks.h"
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "register/buchen.h"
#include "register/entryrow.h"
#include "reports/scheckart.h"
#include "reports/scheckliste.h"
#include "reports/tsummen.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "tables/engine.h"

#include "support/germandates.h"
#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <sqlite3.h>
#include <memory>

using namespace testsupport;

namespace {

// The program on a checkbook of the default types 1 "Scheck", 2
// "Barscheck", 3 "Verrechnungsscheck" and the checks given, started.
struct Program : WholeProgram {
    // checks: SQL value lists of (Ausstelldatum, Schecknummer,
    // Verwendungszweck, Gebucht, Betrag, Scheck_art).
    explicit Program(const QStringList &checks = {})
    {
        seed(checks);
        start();
    }

    using WholeProgram::file;
    QString file(const char *name) const { return file(QString::fromLatin1(name)); }
    QStringList types() const
    {
        return rawRows(file("SCHECKAR.DB"),
                       QStringLiteral("SELECT Scheck_art, Scheckart FROM Scheckar ORDER BY 1"));
    }
    TTSummen &sums() { return *program->TSummen; }
    TScheckListe &overview() { return *program->ScheckListe; }
    TScheckArt &typeDialog() { return *program->ScheckArt; }

    // Each window opened by its menu command, action run in it once it is
    // active; see inModal.
    bool showSums(const std::function<void()> &action, Where at = Where::current())
    {
        return inModal(
            sums(), [this] { main().SummenderoffenenSchecks1->trigger(); }, action, QStringLiteral("the sums dialog"),
            LeftOpen::Close, at);
    }
    bool showOverview(const std::function<void()> &action, Where at = Where::current())
    {
        return inModal(
            overview(), [this] { main().SummederScheckarten1->trigger(); }, action,
            QStringLiteral("the overview by check type"), LeftOpen::Close, at);
    }
    bool showTypes(const std::function<void()> &action, Where at = Where::current())
    {
        return inModal(
            typeDialog(), [this] { main().mglicheScheckarten1->trigger(); }, action,
            QStringLiteral("the check type dialog"), LeftOpen::Close, at);
    }

    // The three sums of the sums dialog as shown: total/open/paid.
    QString shownSums(Where at = Where::current())
    {
        QString shown;
        if (!showSums([&] {
                shown = QStringList{sums().DBText1->text(), sums().DBText2->text(), sums().DBText3->text()}.join(u'/');
            }, at))
            return QStringLiteral("<not shown>");
        return shown;
    }
};

// The rows of a grid as shown, each its cells joined by "|".
QStringList gridRows(const TDBGrid *grid)
{
    const QAbstractItemModel *model = grid->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->data(model->index(r, c)).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// The overview's state: the selected type, the numbers of its checks in
// the order shown, and its sums total/paid/open.
QString overviewState(TScheckListe &w)
{
    const QAbstractItemModel *types = w.DBGrid1->model();
    const int row = w.DBGrid1->GridModel()->CurrentRow();
    QStringList numbers;
    for (int r = 0; r < w.DBGrid2->model()->rowCount(); ++r)
        numbers << w.DBGrid2->model()->data(w.DBGrid2->model()->index(r, 0)).toString();
    return QStringLiteral("%1 [%2] %3/%4/%5")
        .arg(row < 0 ? QStringLiteral("-") : types->data(types->index(row, 1)).toString(), numbers.join(u','),
             w.DBText1->text(), w.DBText2->text(), w.DBText3->text());
}

// Types text into whatever has the focus, key by key.
void typeText(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        if (c.unicode() < 128)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, k, modifiers);
}

const QStringList mixedChecks = {
    QStringLiteral("'2025-03-01', 103, 'Miete', 'Nein', 500, 1"),
    QStringLiteral("'2025-01-15', 101, 'Strom', 'Ja', 80.5, 2"),
    QStringLiteral("'2025-02-10', 105, 'Wasser', 'Nein', 30.25, 1"),
    QStringLiteral("'2025-02-10', 102, 'Gas', 'Ja', 1234, 1"),
};

} // namespace

class TestReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(german());
        fixClock();
    }
    void cleanupTestCase() { SetClock({}); }

    // --- The sums dialog ---------------------------------------------------------

    void sums_data()
    {
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QString>("shown"); // total/open/paid
        QTest::newRow("no checks: all 0,00 €, a sum over nothing") << QStringList() << "0,00 €/0,00 €/0,00 €";
        QTest::newRow("only open checks: paid 0,00 €, total is open")
            << QStringList{QStringLiteral("NULL, 1, 'a', 'Nein', 1200, 1"), QStringLiteral("NULL, 2, 'b', 'Nein', 34.5, 2")}
            << "1.234,50 €/1.234,50 €/0,00 €";
        QTest::newRow("only paid checks: open 0,00 €")
            << QStringList{QStringLiteral("NULL, 1, 'a', 'Ja', 20, 1")} << "20,00 €/0,00 €/20,00 €";
        QTest::newRow("mixed") << mixedChecks << "1.844,75 €/530,25 €/1.314,50 €";
        QTest::newRow("a check of no known type counts in the totals")
            << QStringList{QStringLiteral("NULL, 1, 'a', 'Nein', 10, 1"), QStringLiteral("NULL, 2, 'b', 'Nein', 5, 99")}
            << "15,00 €/15,00 €/0,00 €";
    }
    void sums()
    {
        QFETCH(QStringList, checks);
        QFETCH(QString, shown);
        Program p(checks);
        QCOMPARE(p.shownSums(), shown);
        // Only the size follows the screen; the place is the designed one.
        QCOMPARE(p.sums().pos(), QPoint(200, 99));
        QVERIFY(p.boxes.isEmpty());
    }

    void bookedCheckMovesFromOpenToPaid()
    {
        Program p({QStringLiteral("'2025-01-01', 7, 'Miete', 'Nein', 500, 1"),
                   QStringLiteral("'2025-01-02', 8, 'Gas', 'Nein', 40, 2")});
        QCOMPARE(p.shownSums(), QStringLiteral("540,00 €/540,00 €/0,00 €"));
        TTable &checks = p.program->Book->Hauptfenster.Tbl_Scheck;
        checks.Cancel(); // the new check of the entry row
        checks.First();
        if (!inModal(*p.program->Buchen, [&] { p.main().Scheckbuchen2->trigger(); },
                         [&] { p.program->Buchen->BitBtn1Click(); }, QStringLiteral("the booking dialog")))
            return;
        QCOMPARE(rawRows(p.file("SCHECK.DB"), QStringLiteral("SELECT Gebucht FROM Scheck WHERE Schecknummer = 7")),
                 QStringList{QStringLiteral("Ja")});
        // The dialog's queries still hold the last run until it shows again.
        QCOMPARE(p.sums().DBText2->text(), QStringLiteral("540,00 €"));
        QCOMPARE(p.shownSums(), QStringLiteral("540,00 €/40,00 €/500,00 €"));
    }

    // --- The overview by check type ------------------------------------------------

    void overviewMoves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("states"); // after showing, then after each move
        // Type 1: the checks by issue date, then number; type 3 has none; the
        // check of type 99 is in no row.
        const QString first = QStringLiteral("Scheck [102,105,103] 1.764,25 €/1.234,00 €/530,25 €");
        const QString second = QStringLiteral("Barscheck [101] 80,50 €/80,50 €/0,00 €");
        const QString third = QStringLiteral("Verrechnungsscheck [] 0,00 €/0,00 €/0,00 €");
        QTest::newRow("type grid clicked") << "grid" << QStringList{first, second, third, first};
        QTest::newRow("navigator") << "navigator" << QStringList{first, second, third, first};
        QTest::newRow("keys in the type grid") << "keys" << QStringList{first, second, third, first};
    }
    void overviewMoves()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, states);
        QStringList checks = mixedChecks;
        checks << QStringLiteral("'2025-01-01', 900, 'fremd', 'Nein', 9, 99");
        Program p(checks);
        TScheckListe &w = p.overview();
        QStringList seen;
        if (!p.showOverview([&] {
            seen << overviewState(w);
            auto clickRow = [&](int row) {
                const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->model()->index(row, 1));
                QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
            };
            auto press = [&](TNavigateBtn button) { w.DBNavigator->Button(button)->click(); };
            for (int step = 0; step < 3; ++step) {
                if (how == QStringLiteral("grid")) {
                    clickRow(step < 2 ? step + 1 : 0);
                } else if (how == QStringLiteral("navigator")) {
                    press(step < 2 ? TNavigateBtn::nbNext : TNavigateBtn::nbFirst);
                } else {
                    QTRY_VERIFY(w.DBGrid1->hasFocus());
                    key(step < 2 ? Qt::Key_Down : Qt::Key_Home, step < 2 ? Qt::NoModifier : Qt::ControlModifier);
                }
                seen << overviewState(w);
            }
        }))
            return;
        QCOMPARE(seen, states);
        QVERIFY(p.boxes.isEmpty());
    }

    void overviewShowsTablesAsTheyAreAndKeepsItsSize()
    {
        Program p(mixedChecks);
        TScheckListe &w = p.overview();
        QList<QSize> sizes;
        QString shown;
        if (!p.showOverview([&] {
            sizes << w.size();
            w.DBNavigator->Button(TNavigateBtn::nbLast)->click();
        }))
            return;
        // Changed behind its back: a renamed type, a new check; the next
        // showing starts on the first type again and shows both.
        rawExec(p.file("SCHECKAR.DB"), QStringLiteral("UPDATE Scheckar SET Scheckart = 'Euroscheck' WHERE Scheck_art = 1"));
        rawExec(p.file("SCHECK.DB"), QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Gebucht, Betrag, "
                                                    "Scheck_art) VALUES ('2024-12-31', 99, 'Nein', 1, 1)"));
        if (!p.showOverview([&] {
            sizes << w.size();
            shown = overviewState(w);
        }))
            return;
        QCOMPARE(shown, QStringLiteral("Euroscheck [99,102,105,103] 1.765,25 €/1.234,00 €/531,25 €"));
        if (!p.showOverview([&] { sizes << w.size(); }))
            return;
        QCOMPARE(sizes, QList<QSize>(3, QSize(485, 418)));

        // No types at all: no checks, and sums over nothing.
        rawExec(p.file("SCHECKAR.DB"), QStringLiteral("DELETE FROM Scheckar"));
        if (!p.showOverview([&] { shown = overviewState(w); }))
            return;
        QCOMPARE(shown, QStringLiteral("- [] 0,00 €/0,00 €/0,00 €"));
        QVERIFY(p.boxes.isEmpty());
    }

    void overviewWithTypeTableGone()
    {
        Program p(mixedChecks);
        ScheckListeData &d = p.program->Book->ScheckListe;
        QVERIFY(QFile::remove(p.file("SCHECKAR.DB")));
        QCOMPARE(modalShownBy([&] { p.main().SummederScheckarten1->trigger(); }), QString());
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes.first().text.contains(QStringLiteral("SCHECKAR.DB")), qPrintable(p.boxes.first().text));
        for (TDataSet *q : {static_cast<TDataSet *>(&d.Query1), static_cast<TDataSet *>(&d.Query2),
                            static_cast<TDataSet *>(&d.SQL_Gesamt), static_cast<TDataSet *>(&d.SQL_Offen),
                            static_cast<TDataSet *>(&d.SQL_Bezahlt)})
            QVERIFY2(!q->Active(), qPrintable(q->Name()));
        QVERIFY(!p.overview().isVisible());
        // The sums dialog reads the check table only and still shows.
        QCOMPARE(p.shownSums(), QStringLiteral("1.844,75 €/530,25 €/1.314,50 €"));
    }

    // --- The check type dialog ------------------------------------------------------

    void addAndRenameTypes()
    {
        Program p({QStringLiteral("'2025-01-15', 101, 'Strom', 'Ja', 80.5, 2")});
        TScheckArt &w = p.typeDialog();
        if (!p.showTypes([&] {
            QTRY_VERIFY(w.DBGrid1->hasFocus());
            // Rename type 2 in place, save by moving on.
            key(Qt::Key_Down);
            typeText(QStringLiteral("Bar"));
            QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            key(Qt::Key_Return);
            QCOMPARE(w.Data().TBL_ScheckArt.State(), TDataSetState::dsEdit);
            key(Qt::Key_Down);
            QCOMPARE(w.Data().TBL_ScheckArt.State(), TDataSetState::dsBrowse);
            // A new type through the Insert key, saved by the post button.
            key(Qt::Key_Insert);
            typeText(QStringLiteral("Reisescheck"));
            w.DBNavigator->Button(TNavigateBtn::nbPost)->click();
            // A new type left empty, saved as it is.
            w.DBNavigator->Button(TNavigateBtn::nbInsert)->click();
            w.DBNavigator->Button(TNavigateBtn::nbPost)->click();
        }))
            return;
        QCOMPARE(p.types(), (QStringList{QStringLiteral("1|Scheck"), QStringLiteral("2|Bar"),
                                         QStringLiteral("3|Verrechnungsscheck"), QStringLiteral("4|Reisescheck"),
                                         QStringLiteral("5|NULL")}));
        // The register shows the new name and the new types at once.
        QCOMPARE(p.program->DBGrid1->model()->data(p.program->DBGrid1->model()->index(0, 4)).toString(),
                 QStringLiteral("Bar"));
        TDBLookupCombo *list = p.program->EntryRow->DBLookupCombo1;
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        QCOMPARE(names, (QStringList{QStringLiteral("Scheck"), QStringLiteral("Bar"), QStringLiteral("Verrechnungsscheck"),
                                     QStringLiteral("Reisescheck"), QString()}));
        // So does the overview at its next showing.
        QStringList overviewTypes;
        if (!p.showOverview([&] { overviewTypes = gridRows(p.overview().DBGrid1); }))
            return;
        QCOMPARE(overviewTypes.value(1), QStringLiteral("2|Bar"));
        QVERIFY(p.boxes.isEmpty());
    }

    void deleteTypes_data()
    {
        QTest::addColumn<QString>("via");    // the navigator's button or Ctrl+Del in the grid
        QTest::addColumn<int>("row");        // the type's row
        QTest::addColumn<bool>("answer");    // to "Datensatz löschen?"
        QTest::addColumn<bool>("refused");   // the in-use message
        QTest::addColumn<QStringList>("types");
        const QStringList all = {QStringLiteral("1|Scheck"), QStringLiteral("2|Barscheck"),
                                 QStringLiteral("3|Verrechnungsscheck")};
        for (const char *via : {"navigator", "keys"}) {
            const QByteArray v(via);
            QTest::newRow(v + ": unused type deleted after OK")
                << QString::fromLatin1(via) << 2 << true << false << all.mid(0, 2);
            QTest::newRow(v + ": type of a booked check kept")
                << QString::fromLatin1(via) << 1 << true << true << all;
            QTest::newRow(v + ": Abbrechen keeps the type")
                << QString::fromLatin1(via) << 2 << false << false << all;
        }
        QTest::newRow("type of an open check kept") << "navigator" << 0 << true << true << all;
    }
    void deleteTypes()
    {
        QFETCH(QString, via);
        QFETCH(int, row);
        QFETCH(bool, answer);
        QFETCH(bool, refused);
        QFETCH(QStringList, types);
        Program p({QStringLiteral("'2025-01-15', 101, 'Strom', 'Ja', 80.5, 2"),
                   QStringLiteral("'2025-01-16', 102, 'Gas', 'Nein', 8, 1")});
        p.deleteAnswer = answer;
        TScheckArt &w = p.typeDialog();
        ScheckArtData &d = w.Data();
        const int runsBefore = d.TSQL.ExecutionCount();
        int rowAfter = -1;
        if (!p.showTypes([&] {
            d.TBL_ScheckArt.SetRecNo(row + 1);
            if (via == QStringLiteral("navigator")) {
                w.DBNavigator->Button(TNavigateBtn::nbDelete)->click();
            } else {
                QTRY_VERIFY(w.DBGrid1->hasFocus());
                key(Qt::Key_Delete, Qt::ControlModifier);
            }
            rowAfter = d.TBL_ScheckArt.CurrentRow();
        }))
            return;
        QCOMPARE(p.questions, QStringList{QStringLiteral("Datensatz löschen?")});
        QCOMPARE(p.types(), types);
        // Cancel runs no in-use query; OK runs it once.
        QCOMPARE(d.TSQL.ExecutionCount() - runsBefore, answer ? 1 : 0);
        QCOMPARE(d.TSQL.Active(), false);
        if (refused) {
            QCOMPARE(p.boxes.size(), 1);
            QCOMPARE(p.boxes.first().kind, MessageBoxKind::Notice);
            QCOMPARE(p.boxes.first().text,
                     QStringLiteral("Datensatz ist in gebrauch und kann desshalb nicht gelöscht werden!!"));
        } else {
            QVERIFY(p.boxes.isEmpty());
        }
        if (refused || !answer)
            QCOMPARE(rowAfter, row); // the type stays where it was
    }

    // Type 1 is used only by the new check of the entry row: the in-use
    // query counts saved checks, so it goes, and the register then shows
    // the new check's type as unknown while the check stays as typed.
    void deleteTypeOfTheCheckBeingTyped()
    {
        Program p({QStringLiteral("'2025-01-15', 101, 'Strom', 'Ja', 80.5, 2")});
        HauptfensterData &h = p.program->Book->Hauptfenster;
        TEntryRow &row = *p.program->EntryRow;
        QCOMPARE(h.Tbl_Scheck.State(), TDataSetState::dsInsert);
        row.DBEdit2->setFocus();
        typeText(QStringLiteral("Miete"));
        TScheckArt &w = p.typeDialog();
        if (!p.showTypes([&] {
            w.Data().TBL_ScheckArt.First();
            w.DBNavigator->Button(TNavigateBtn::nbDelete)->click();
        }))
            return;
        QCOMPARE(p.types(), (QStringList{QStringLiteral("2|Barscheck"), QStringLiteral("3|Verrechnungsscheck")}));
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(h.Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(row.DBEdit2->text(), QStringLiteral("Miete"));
        const QAbstractItemModel *grid = p.program->DBGrid1->model();
        const int pending = h.Tbl_Scheck.CurrentRow();
        QCOMPARE(grid->data(grid->index(pending, 4)).toString(), QStringLiteral("unbekannt"));
        QCOMPARE(row.DBLookupCombo1->DisplayValue(), QString());
        QCOMPARE(rawRows(p.file("SCHECK.DB"), QStringLiteral("SELECT COUNT(*) FROM Scheck")), QStringList{QStringLiteral("1")});
    }

    // "OK" saves a name being typed, as a move to another row does. A save
    // the table refuses (another program holds the file) is shown and the
    // dialog stays, the name still being typed, for the next "OK". Closed by
    // its close box the dialog leaves a name pending: shown again at the
    // next showing and saved by the next move; closing the checkbook drops
    // it; the cancel button drops it too.
    void okSavesTheTypedName()
    {
        // The lock below is waited for a moment only.
        const int busy = BusyTimeout();
        SetBusyTimeout(100);
        const auto restore = qScopeGuard([busy] { SetBusyTimeout(busy); });
        Program p;
        TScheckArt &w = p.typeDialog();
        ScheckArtData &d = w.Data();
        if (!inModal(
                w, [&] { p.main().mglicheScheckarten1->trigger(); },
                [&] {
                    QTRY_VERIFY(w.DBGrid1->hasFocus());
                    typeText(QStringLiteral("Euroscheck"));
                    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
                },
                QStringLiteral("the check type dialog"), LeftOpen::Fail))
            return;
        QCOMPARE(d.TBL_ScheckArt.State(), TDataSetState::dsBrowse);
        QCOMPARE(p.types().value(0), QStringLiteral("1|Euroscheck"));

        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(p.file("SCHECKAR.DB")).constData(), &other), SQLITE_OK);
        bool stayed = false;
        if (!inModal(
                w, [&] { p.main().mglicheScheckarten1->trigger(); },
                [&] {
                    QTRY_VERIFY(w.DBGrid1->hasFocus());
                    typeText(QStringLiteral("Gesperrt"));
                    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
                    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
                    stayed = w.isVisible() && d.TBL_ScheckArt.State() == TDataSetState::dsEdit;
                    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
                },
                QStringLiteral("the check type dialog"), LeftOpen::Fail))
            return;
        sqlite3_close(other);
        QVERIFY(stayed);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QCOMPARE(p.types().value(0), QStringLiteral("1|Gesperrt"));
        p.boxes.clear();

        if (!p.showTypes([&] {
            QTRY_VERIFY(w.DBGrid1->hasFocus());
            typeText(QStringLiteral("Offen"));
            w.close();
        }))
            return;
        QCOMPARE(d.TBL_ScheckArt.State(), TDataSetState::dsEdit);
        QCOMPARE(p.types().value(0), QStringLiteral("1|Gesperrt"));
        QStringList shown;
        if (!p.showTypes([&] {
            shown = gridRows(w.DBGrid1);
            w.DBNavigator->Button(TNavigateBtn::nbNext)->click();
        }))
            return;
        QCOMPARE(shown.value(0), QStringLiteral("Offen"));
        QCOMPARE(p.types().value(0), QStringLiteral("1|Offen"));
        QCOMPARE(p.program->EntryRow->DBLookupCombo1->DisplayValue(), QStringLiteral("Offen"));

        if (!p.showTypes([&] {
            QTRY_VERIFY(w.DBGrid1->hasFocus());
            typeText(QStringLiteral("Weg"));
            w.DBNavigator->Button(TNavigateBtn::nbCancel)->click();
            shown = gridRows(w.DBGrid1);
        }))
            return;
        QCOMPARE(d.TBL_ScheckArt.State(), TDataSetState::dsBrowse);
        QCOMPARE(shown.value(1), QStringLiteral("Barscheck"));
        QCOMPARE(p.types().value(1), QStringLiteral("2|Barscheck"));

        if (!p.showTypes([&] {
            QTRY_VERIFY(w.DBGrid1->hasFocus());
            typeText(QStringLiteral("Verloren"));
            w.close();
        }))
            return;
        QCOMPARE(d.TBL_ScheckArt.State(), TDataSetState::dsEdit);
        p.program->Book->CloseCheckbookDatasets();
        QCOMPARE(p.types().value(1), QStringLiteral("2|Barscheck"));
        QVERIFY(p.boxes.isEmpty());
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
