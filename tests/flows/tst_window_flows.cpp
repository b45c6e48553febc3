// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows is true and whole: the order marks, the colour
// scheme after a restart, columns wide enough for the checkbook's amounts
// and type names, the booking dialog that names its check and takes the
// date first, and the checkbook named in the title and the status bar. The
// whole program on a checkbook in a temporary directory, as a user works it.
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "register/buchen.h"
#include "register/entryrow.h"
#include "reports/scheckliste.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "store/checkbookname.h"

#include "support/wholeprogram.h"
#include "support/files.h"
#include "support/germandates.h"

#include <QAction>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

using namespace testsupport;

namespace {

const QString BookingDialog = QStringLiteral("the booking dialog");

// Whether the text of the grid's cell fits its column (with the cell's
// margins of three pixels each side).
bool fits(const TDBGrid &grid, int row, const QString &field)
{
    const int column = grid.GridModel()->ColumnOfField(field);
    const QString text = grid.GridModel()->index(row, column).data().toString();
    return grid.fontMetrics().horizontalAdvance(text) + 6 <= grid.columnWidth(column);
}

// The tool tip the grid shows when the mouse rests on the cell.
QString toolTipOf(TDBGrid &grid, int row, const QString &field)
{
    const int column = grid.GridModel()->ColumnOfField(field);
    const QRect cell = grid.visualRect(grid.GridModel()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
    QToolTip::hideText();
    QCoreApplication::sendEvent(grid.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestWindowFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetRegionalSettings(german()); }
    void init() { fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0))); }
    void cleanup() { SetClock({}); }

    // The marks of the order menu name the order the grid shows after every
    // command: an order command goes through when the leave rule gives up
    // the untouched new check (after the start, after F5) or a typed check
    // the user gives up; when the user stays on a typed check, both stay.
    void orderMarksNameTheGridsOrder_data()
    {
        QTest::addColumn<QString>("before"); // what the entry row holds
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("answer");     // to the unsaved-check question
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("firstRow"); // the number in the grid's first row
        const int none = int(MessageBoxAnswer::Ok);
        QTest::newRow("F12 after the start") << "new" << "F12" << none << "Schecknummer" << "3";
        QTest::newRow("F12, F5, F11") << "new" << "F12 F5 F11" << none << "Ausstelldatum" << "9";
        QTest::newRow("F12 twice") << "new" << "F12 F12" << none << "Schecknummer" << "3";
        QTest::newRow("a typed check with number is saved first") << "numbered" << "F12" << none << "Schecknummer"
                                                                  << "3";
        QTest::newRow("a typed check without number given up")
            << "unnumbered" << "F12" << int(MessageBoxAnswer::Nein) << "Schecknummer" << "3";
        QTest::newRow("a typed check without number kept")
            << "unnumbered" << "F12" << int(MessageBoxAnswer::Abbrechen) << "Ausstelldatum" << "9";
    }
    void orderMarksNameTheGridsOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(int, answer);
        QFETCH(QString, order);
        QFETCH(QString, firstRow);
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-02-01', 9, 'A', 'Nein', 1, 1"), QStringLiteral("'2026-02-02', 3, 'B', 'Nein', 2, 1")});
        p.start();
        p.cancelQuestionAnswer = MessageBoxAnswer(answer);
        if (before != QStringLiteral("new")) {
            RegisterProgram::enter(QStringLiteral("1.3.2026"));
            RegisterProgram::enter(before == QStringLiteral("numbered") ? QStringLiteral("50") : QString());
            RegisterProgram::type(QStringLiteral("C"));
        }
        for (const QString &key : keys.split(u' '))
            QTest::keyClick(RegisterProgram::focus(), key == QStringLiteral("F5") ? Qt::Key_F5
                                                      : key == QStringLiteral("F11") ? Qt::Key_F11
                                                                                    : Qt::Key_F12);
        THauptfenster &main = p.main();
        QCOMPARE(p.data().Tbl_Scheck.IndexFieldNames(), order);
        QCOMPARE(main.nachDatum1->isChecked(), order == QStringLiteral("Ausstelldatum"));
        QCOMPARE(main.nachSchecknummer1->isChecked(), order == QStringLiteral("Schecknummer"));
        QCOMPARE(p.grid().GridModel()->index(0, 1).data().toString(), firstRow);
    }

    // Amounts and type names show whole in the register and the overview:
    // the columns are as wide as the widest amount of the checkbook (also
    // one typed just now) and the widest type name; a name beyond thirty
    // characters is cut, with the whole name as tool tip.
    void amountsAndTypeNamesShowWhole()
    {
        RegisterProgram p;
        const QString longName = QStringLiteral("Verrechnungsscheck für die Hausverwaltung Nord");
        rawExec(p.file(QStringLiteral("SCHECKAR.DB")),
                QStringLiteral("UPDATE Scheckar SET Scheckart = 'Verrechnungsscheck' WHERE Scheck_art = 3"));
        rawExec(p.file(QStringLiteral("SCHECKAR.DB")),
                QStringLiteral("INSERT INTO Scheckar (Scheck_art, Scheckart) VALUES (4, '%1')").arg(longName));
        p.seed({QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 1"),
                QStringLiteral("'2026-01-07', 1003, 'Haus', 'Nein', -1000000, 3"),
                QStringLiteral("'2026-01-08', 1004, 'Nord', 'Nein', 5, 4")});
        p.start();
        TDBGrid &grid = p.grid();
        // The widest amount comes from its own thread, shortly after the
        // window is shown.
        QTRY_VERIFY(p.data().SQL_Breite.Active());
        for (int row = 0; row < 3; ++row)
            QVERIFY2(fits(grid, row, QStringLiteral("Betrag")), qPrintable(QString::number(row)));
        QVERIFY(fits(grid, 1, QStringLiteral("Art")));
        QCOMPARE(grid.GridModel()->index(1, grid.GridModel()->ColumnOfField(QStringLiteral("Art"))).data().toString(),
                 QStringLiteral("Verrechnungsscheck"));
        QCOMPARE(toolTipOf(grid, 1, QStringLiteral("Art")), QString());
        QVERIFY(!fits(grid, 2, QStringLiteral("Art")));
        QCOMPARE(toolTipOf(grid, 2, QStringLiteral("Art")), longName);

        // A larger amount typed now widens the column at its save.
        p.typeCheck(QStringLiteral("9.1.2026"), QStringLiteral("1005"), QStringLiteral("Anbau"),
                    QStringLiteral("9.999.999.999,99"), QString());
        QVERIFY(p.boxes.isEmpty());
        const int row = int(p.data().Tbl_Scheck.RecordCount()) - 1;
        QCOMPARE(grid.GridModel()->index(row, 1).data().toString(), QStringLiteral("1005"));
        QVERIFY(fits(grid, row, QStringLiteral("Betrag")));
        // So does a wider one another program saved, once it is read.
        rawExec(p.checkFile(), QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Gebucht, Betrag, "
                                              "Scheck_art) VALUES ('2026-01-10', 1006, 'Nein', -8888888888888.88, 1)"));
        p.program->Book->Monitor.CheckNow();
        const int last = int(p.data().Tbl_Scheck.RecordCount()) - 1;
        QCOMPARE(grid.GridModel()->index(last, 1).data().toString(), QStringLiteral("1006"));
        QVERIFY(fits(grid, last, QStringLiteral("Betrag")));

        // The overview: the type's checks with their amounts, the type names.
        TScheckListe &overview = *p.program->ScheckListe;
        bool shown = false;
        if (!inModal(overview, [&] { p.main().SummederScheckarten1->trigger(); },
                     [&] {
                         shown = true;
                         QVERIFY(fits(*overview.DBGrid1, 2, QStringLiteral("Scheckart")));
                         QTest::keyClick(overview.DBGrid1, Qt::Key_Down);
                         QTest::keyClick(overview.DBGrid1, Qt::Key_Down);
                         QCOMPARE(overview.DBGrid2->GridModel()->rowCount(), 1);
                         QVERIFY(fits(*overview.DBGrid2, 0, QStringLiteral("Betrag")));
                         QCOMPARE(overview.DBText3->text(), QStringLiteral("-1.000.000,00 €"));
                         QCOMPARE(overview.DBText2->text(), QStringLiteral("0,00 €")); // bezahlt: nothing
                         // Each sum of the strip shows whole, beside the next.
                         QVERIFY(overview.DBText1->geometry().right() < overview.Label2->x());
                         QVERIFY(overview.DBText2->geometry().right() < overview.Label3->x());
                     },
                     QStringLiteral("the overview")))
            return;
        QVERIFY(shown);
    }

    // The booking dialog names the check it books and starts in its date
    // field: digits typed go into the booking date, Enter books.
    void bookingDialogNamesTheCheck_data()
    {
        QTest::addColumn<QString>("typed"); // into the dialog's date field, over its day
        QTest::addColumn<QString>("stored");
        QTest::newRow("the day typed over") << "01" << "Ja|2026-06-01";
        QTest::newRow("Enter alone books today") << "" << "Ja|2026-06-15";
    }
    void bookingDialogNamesTheCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 1"),
                QStringLiteral("'2026-01-07', 1003, 'Gas', 'Nein', 20, 1")});
        p.start();
        p.clickRow(0);
        TBuchen &dialog = *p.program->Buchen;
        QString named;
        QWidget *focused = nullptr;
        if (!inModal(dialog, [&] { QTest::keyClick(RegisterProgram::focus(), Qt::Key_B, Qt::ControlModifier); },
                     [&] {
                         named = dialog.Label2->text();
                         focused = QApplication::focusWidget();
                         RegisterProgram::type(typed);
                         QTest::keyClick(RegisterProgram::focus(), Qt::Key_Return);
                     },
                     BookingDialog, LeftOpen::Fail))
            return;
        QCOMPARE(named, QStringLiteral("Scheck 1002 vom 06.01.2026, Strom, 50,50 €"));
        QCOMPARE(focused, static_cast<QWidget *>(dialog.DateEdit1));
        QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck WHERE Schecknummer = 1002"), QStringList{stored});
        QCOMPARE(p.checks("SELECT Gebucht FROM Scheck WHERE Schecknummer = 1003"), QStringList{QStringLiteral("Nein")});
        QVERIFY(p.boxes.isEmpty());
    }

    // A booking date that is no date is refused where it was typed when
    // the user books, and given up without a word with "Abbruch".
    void bookingDateThatIsNoDate()
    {
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 1")});
        p.start();
        p.clickRow(0);
        TBuchen &dialog = *p.program->Buchen;
        QString selected;
        bool open = false;
        if (!inModal(dialog, [&] { QTest::keyClick(RegisterProgram::focus(), Qt::Key_B, Qt::ControlModifier); },
                     [&] {
                         dialog.DateEdit1->selectAll();
                         RegisterProgram::type(QStringLiteral("32.1.2026"));
                         QTest::keyClick(dialog.DateEdit1, Qt::Key_Return);
                         open = dialog.isVisible();
                         selected = dialog.DateEdit1->selectedText();
                         // Abbruch clicked as a mouse clicks it, through the window.
                         const QPoint at = dialog.BitBtn2->mapTo(&dialog, dialog.BitBtn2->rect().center());
                         QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                     },
                     BookingDialog, LeftOpen::Fail))
            return;
        QVERIFY(open);
        QCOMPARE(selected, QStringLiteral("32.1.2026"));
        runQueuedWork();
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("'32.1.2026' ist kein gültiges Datum")});
        QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck"), QStringList{QStringLiteral("Nein|NULL")});
    }

    // A check typed in the row and not saved yet is named as typed.
    void bookingDialogNamesATypedCheck()
    {
        RegisterProgram p;
        p.start();
        for (const char *typed : {"6.1.2026", "1002", "Strom"})
            RegisterProgram::enter(QString::fromLatin1(typed));
        RegisterProgram::type(QStringLiteral("50,5"));
        TBuchen &dialog = *p.program->Buchen;
        QString named;
        if (!inModal(dialog, [&] { QTest::keyClick(RegisterProgram::focus(), Qt::Key_B, Qt::ControlModifier); },
                     [&] { named = dialog.Label2->text(); }, BookingDialog))
            return;
        QCOMPARE(named, QStringLiteral("Scheck 1002 vom 06.01.2026, Strom, 50,50 €"));
    }

    // After a restart the colour scheme box shows the scheme the grid is
    // drawn in, and the title names the checkbook's directory.
    void schemeAndCheckbookAfterARestart_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("Windows (hell)") << 0;
        QTest::newRow("hellgrau (mittel)") << 1;
        QTest::newRow("dunkelgrau (dunkel)") << 2;
    }
    void schemeAndCheckbookAfterARestart()
    {
        QFETCH(int, index);
        RegisterProgram p(WholeProgram::Files::Nothing);
        const QString book = p.dir.filePath(QStringLiteral("Haushalt 2026"));
        makeCheckbook(book, {QStringLiteral("Scheck")}, {});
        CreateDefaultCheckbook(p.programDirectory);
        p.checkbookDirectory = book;
        p.start();
        THauptfenster &main = p.main();
        main.ComboBox1->setCurrentIndex(index);
        main.ComboBox1Change();
        p.answerQuestions(MessageBoxAnswer::Ja);
        QVERIFY(main.close());
        p.program.reset();

        p.checkbookDirectory = p.programDirectory; // the settings name the book
        p.start();
        THauptfenster &again = p.main();
        QCOMPARE(again.ComboBox1->currentIndex(), index);
        QCOMPARE(again.ComboBox1->currentText(), QString::fromUtf8(QTest::currentDataTag()));
        QCOMPARE(again.windowTitle(), QStringLiteral("Talvero 97 \u2013 Haushalt 2026"));
        QCOMPARE(again.StatusBarRight->text(), book);
    }
};

QTEST_MAIN(TestWindowFlows)
#include "tst_window_flows.moc"
