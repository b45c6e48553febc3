// SPDX-License-Identifier: GPL-3.0-or-later
// The register as a user works it: the whole program on a checkbook in a
// temporary directory, checks typed key by key through the entry row,
// booked and deleted, and what lands in SCHECK.DB read back with SQLite.
#include "base/errors.h"
#include "boundwidgets/boundhooks.h"
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"
#include "register/buchen.h"
#include "register/entryrow.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// The program on a fresh default checkbook that is also its program
// directory, with the entry row at hand.
struct Program : RegisterProgram {
    using RegisterProgram::RegisterProgram;

    void rightClickRow(int row) { clickRow(row, Qt::RightButton); }

    // The current record's issue date as the date field shows it.
    QString currentDate() { return data().Tbl_ScheckAusstelldatum->AsString(); }
};

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

const QString BookingDialog = QStringLiteral("the booking dialog");

QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

} // namespace

class TestRegisterFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegionalSettings de = ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString());
        SetRegionalSettings(de);
    }
    void init()
    {
        fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    }
    void cleanup() { SetClock({}); }

    void startsOnNewCheck()
    {
        Program p;
        p.start();
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.data().Tbl_ScheckScheck_art->AsInteger(), 1);
        QCOMPARE(p.row().DateEdit1->text(), QString());
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QCOMPARE(p.row().DBText1->text(), QString()); // no open check: empty, not 0
        QVERIFY(p.boxes.isEmpty());
    }

    void typedCheckIsStored_data()
    {
        QTest::addColumn<QString>("booked");
        QTest::addColumn<QString>("stored");
        for (const char *yes : {"j", "J", "y", "yes", "Yes", "ja", "JA"})
            QTest::newRow(yes) << QString::fromLatin1(yes) << "Ja";
        for (const char *no : {"n", "nein", "x", "0"})
            QTest::newRow(no) << QString::fromLatin1(no) << "Nein";
        QTest::newRow("empty") << QString() << "Nein";
        // Only a to z change case: the long s is no s.
        QTest::newRow("yes with a long s") << QStringLiteral("ye\u017f") << "Nein";
    }
    void typedCheckIsStored()
    {
        QFETCH(QString, booked);
        QFETCH(QString, stored);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("28.12.1996"), QStringLiteral("4711"), QStringLiteral("Miete Dezember"),
                    QStringLiteral("1234,50"), booked);
        const QString bookingDate = stored == QStringLiteral("Ja") ? iso(QDate(2026, 6, 15)) : QStringLiteral("NULL");
        QCOMPARE(p.checks(), QStringList{QStringLiteral("1996-12-28|4711|Miete Dezember|%1|1234.5|1|%2")
                                             .arg(stored, bookingDate)});
        // Save and continue: on a new check again, focus in the date field.
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.row().DateEdit1->text(), QString());
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QCOMPARE(p.row().DBText1->text(), stored == QStringLiteral("Nein") ? QStringLiteral("1.234,50 €") : QString());
        QVERIFY(p.boxes.isEmpty());
    }

    void storedCheckWithNumberCleared_data()
    {
        QTest::addColumn<bool>("deleteIt");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("Ja deletes the check") << true << L({"6"});
        QTest::newRow("Nein puts the stored number back") << false << L({"5", "6"});
    }

    void storedCheckWithNumberCleared()
    {
        QFETCH(bool, deleteIt);
        QFETCH(QStringList, stored);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.typeCheck(QStringLiteral("2.2.2026"), QStringLiteral("6"), QStringLiteral("B"), QStringLiteral("2"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        table.First();
        p.row().DBEdit1->setFocus();
        p.row().DBEdit1->selectAll();
        QTest::keyClick(p.row().DBEdit1, Qt::Key_Delete);
        QCOMPARE(table.State(), TDataSetState::dsEdit);
        p.questionAnswer = deleteIt ? MessageBoxAnswer::Ja : MessageBoxAnswer::Nein;
        if (deleteIt)
            QVERIFY_THROWS_EXCEPTION(EAbort, p.program->DBNavigator2->BtnClick(TNavigateBtn::nbPost));
        else
            p.program->DBNavigator2->BtnClick(TNavigateBtn::nbPost);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.front().text, QStringLiteral("Der Scheck hat keine Schecknummer mehr. Soll er gelöscht werden?"));
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck ORDER BY Schecknummer"), stored);
        QCOMPARE(table.State(), TDataSetState::dsBrowse);
        QCOMPARE(table.RecordCount(), stored.size());
        QCOMPARE(p.row().DBEdit1->text(), deleteIt ? QStringLiteral("6") : QStringLiteral("5"));
    }

    void amountWithThousandsSeparator_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("typedAhead"); // Enter pressed on through the row before the refusal shows
        QTest::addColumn<QString>("stored");  // empty: refused with the field's message
        QTest::newRow("grouped thousands") << "1.234,50" << false << "1234.5";
        QTest::newRow("point where the comma belongs") << "12.50" << false << "";
        QTest::newRow("point where the comma belongs, Enter typed ahead") << "12.50" << true << "";
    }
    void amountWithThousandsSeparator()
    {
        QFETCH(QString, amount);
        QFETCH(bool, typedAhead);
        QFETCH(QString, stored);
        Program p;
        p.start();
        Program::enter(QStringLiteral("3.1.2026"));
        Program::enter(QStringLiteral("7"));
        Program::enter(QStringLiteral("Strom"));
        Program::enter(amount);
        if (stored.isEmpty()) {
            if (typedAhead) {
                // The queued move has left the amount; Enter in the booked
                // flag asks for the next move before the refusal has run.
                QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DBEdit4));
                QTest::keyClick(Program::focus(), Qt::Key_Return);
                QCoreApplication::processEvents();
            }
            // Refused on leaving the edit: the message, the text kept as
            // typed, the focus back in the amount, and staying there.
            QTRY_COMPARE(p.boxes.size(), 1);
            QCOMPARE(p.boxes.first().text, QStringLiteral("'12.50' ist kein gültiger Gleitkommawert für Feld 'Betrag'"));
            QTRY_COMPARE(Program::focus(), static_cast<QWidget *>(p.row().DBEdit3));
            runQueuedWork();
            QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DBEdit3));
            QCOMPARE(p.row().DBEdit3->text(), amount);
            QCOMPARE(p.boxes.size(), 1);
            QCOMPARE(p.checks(), QStringList());
            return;
        }
        Program::enter(QString());
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DBLookupCombo1));
        Program::enter(QString());
        QCOMPARE(p.checks("SELECT Betrag FROM Scheck"), QStringList{stored});
        QVERIFY(p.boxes.isEmpty());
    }

    void emptyPurposeSavesNothing()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("12"), QString(), QStringLiteral("10"), QString());
        QCOMPARE(p.checks(), QStringList());
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert); // still the typed check
        QCOMPARE(p.row().DBEdit1->text(), QStringLiteral("12"));
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
    }

    void untouchedNewCheckAndTheFirstMove()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.typeCheck(QStringLiteral("2.2.2026"), QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2"), QString());
        TTable &table = p.data().Tbl_Scheck;
        QCOMPARE(table.State(), TDataSetState::dsInsert);
        // The first move removes the untouched new check and does not happen.
        RunGuarded(nullptr, [&] { table.First(); });
        QCOMPARE(table.State(), TDataSetState::dsBrowse);
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 2);
        // The date field shows the check that is current now, not the today
        // the save rules gave the removed one.
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("02.02.2026"));
        // The second one does.
        table.First();
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 1);
        QCOMPARE(p.checks("SELECT count(*) FROM Scheck"), L({"2"}));
    }

    void f5SavesThePendingCheckFirst()
    {
        Program p;
        p.start();
        Program::enter(QStringLiteral("3.3.2026"));
        Program::enter(QStringLiteral("77"));
        QTest::keyClicks(Program::focus(), QStringLiteral("Strom"));
        QTest::keyClick(Program::focus(), Qt::Key_F5);
        QCOMPARE(p.checks(), QStringList{QStringLiteral("2026-03-03|77|Strom|Nein|NULL|1|NULL")});
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.row().DateEdit1->text(), QString());
    }

    // A date typed for a stored check is a change of that check: it starts
    // editing, keeps the typed text, and is saved by Enter through the row,
    // by the leave rule and after a bound field was changed first.
    void storedCheckWithOnlyItsDateChanged_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter through the row") << "row";
        QTest::newRow("leave rule: a click on another row") << "move";
        QTest::newRow("a bound field first, the date afterwards") << "field first";
    }
    void storedCheckWithOnlyItsDateChanged()
    {
        QFETCH(QString, how);
        Program p;
        p.seed({QStringLiteral("'2026-02-01', 5, 'Alt', 'Nein', 5, 1"), QStringLiteral("'2026-03-01', 6, 'Andere', 'Nein', 6, 1")});
        p.start();
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel(); // leave the new check
        QTest::mouseClick(p.program->DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p.program->DBGrid1->visualRect(p.program->DBGrid1->GridModel()->index(0, 2)).center());
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 5);
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("01.02.2026"));

        if (how == QStringLiteral("field first")) {
            p.row().DBEdit2->setFocus();
            QTest::keyClicks(p.row().DBEdit2, QStringLiteral("er"));
        }
        p.row().DateEdit1->setFocus();
        p.row().DateEdit1->selectAll();
        QTest::keyClicks(p.row().DateEdit1, QStringLiteral("9.9.2026"));
        QCOMPARE(table.State(), TDataSetState::dsEdit);
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("9.9.2026"));
        if (how == QStringLiteral("move")) {
            // The click leaves the date field (its text is committed as a
            // date), then the leave rule saves the check.
            QTest::mouseClick(p.program->DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                              p.program->DBGrid1->visualRect(p.program->DBGrid1->GridModel()->index(1, 2)).center());
            QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 6);
            QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("01.03.2026"));
        } else {
            p.typeCheck(QString(), QString(), QString(), QString(), QString());
        }
        QCOMPARE(p.checks("SELECT Ausstelldatum, Verwendungszweck FROM Scheck WHERE Schecknummer = 5"),
                 QStringList{how == QStringLiteral("field first") ? QStringLiteral("2026-09-09|Alter")
                                                                 : QStringLiteral("2026-09-09|Alt")});
        QVERIFY(p.boxes.isEmpty());
    }

    // In browse state the date field shows the current check's date after
    // every kind of move, never another check's.
    void dateFieldFollowsTheCurrentCheck()
    {
        Program p;
        p.seed({QStringLiteral("'2026-01-10', 30, 'A', 'Nein', 1, 1"), QStringLiteral("'2026-02-20', 10, 'B', 'Nein', 2, 1"),
                QStringLiteral("'2026-03-30', 20, 'C', 'Nein', 3, 1")});
        p.start();
        TDBGrid *grid = p.program->DBGrid1;
        TDateEdit *date = p.row().DateEdit1;
        auto clickRow = [grid](int row) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid->visualRect(grid->GridModel()->index(row, 2)).center());
        };
        // The first click removes the untouched new check and reaches the
        // check under the mouse; the field shows that check, not today.
        clickRow(2);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 20);
        QCOMPARE(date->text(), QStringLiteral("30.03.2026"));
        clickRow(0);
        QCOMPARE(date->text(), QStringLiteral("10.01.2026"));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(date->text(), QStringLiteral("20.02.2026"));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(date->text(), QStringLiteral("30.03.2026"));
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(date->text(), QStringLiteral("20.02.2026"));

        // DBNavigator2: refresh; insert empties the field, cancel brings the
        // current check back.
        p.program->DBNavigator2->Button(TNavigateBtn::nbRefresh)->click();
        QCOMPARE(date->text(), QStringLiteral("20.02.2026"));
        p.program->DBNavigator2->Button(TNavigateBtn::nbInsert)->click();
        QCOMPARE(date->text(), QString());
        p.program->DBNavigator2->Button(TNavigateBtn::nbCancel)->click();
        QCOMPARE(date->text(), QStringLiteral("20.02.2026"));

        // The order commands: by number the current check stays current.
        THauptfenster &main = *p.program->Hauptfenster;
        main.nachSchecknummer1->trigger();
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 10);
        QCOMPARE(date->text(), QStringLiteral("20.02.2026"));
        clickRow(2);
        QCOMPARE(date->text(), QStringLiteral("10.01.2026"));
        main.nachDatum1->trigger();
        QCOMPARE(date->text(), QStringLiteral("10.01.2026"));

        // Deleting through DBNavigator2 and Ctrl+Del: the check that is
        // current afterwards.
        p.program->DBNavigator2->Button(TNavigateBtn::nbDelete)->click();
        QCOMPARE(date->text(), p.currentDate());
        QCOMPARE(date->text(), QStringLiteral("20.02.2026"));
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(date->text(), QStringLiteral("30.03.2026"));
        QVERIFY(p.boxes.isEmpty());
    }

    void f4InsertsBeforeTheCurrentCheck()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("1"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        table.First();
        p.row().DateEdit1->setText(QStringLiteral("x"));
        p.row().DBEdit2->setFocus();
        QTest::keyClick(p.row().DBEdit2, Qt::Key_F4);
        QCOMPARE(table.State(), TDataSetState::dsInsert);
        QCOMPARE(table.CurrentRow(), 0); // before the stored check
        QCOMPARE(p.row().DateEdit1->text(), QString());
        QCOMPARE(p.data().Tbl_ScheckScheck_art->AsInteger(), 1);
    }

    // A stored check saved with the post button: its booked flag becomes
    // "Ja" or "Nein", and a booking date is added to a booked check that has
    // none, never taken away.
    void storedCheckFlagAndBookingDate_data()
    {
        QTest::addColumn<QString>("storedFlag");
        QTest::addColumn<QString>("storedDate"); // SQL
        QTest::addColumn<QString>("typed");      // into Gebucht; empty: the purpose is changed instead
        QTest::addColumn<QString>("stored");
        QTest::newRow("booked without a date gets today") << "Nein" << "NULL" << "j" << "Ja|2026-06-15";
        QTest::newRow("booked with a date keeps it") << "Nein" << "'2026-01-10'" << "ja" << "Ja|2026-01-10";
        QTest::newRow("booked set to n keeps its date") << "Ja" << "'2026-01-10'" << "n" << "Nein|2026-01-10";
        QTest::newRow("a stored y is written as Ja") << "y" << "NULL" << "" << "Ja|2026-06-15";
    }
    void storedCheckFlagAndBookingDate()
    {
        QFETCH(QString, storedFlag);
        QFETCH(QString, storedDate);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Program p;
        p.seed({QStringLiteral("'2026-01-05', 7, 'Miete', '%1', 100, 1, %2").arg(storedFlag, storedDate)},
               CheckColumnsWithBooking);
        p.start();
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        TDBEdit *edit = typed.isEmpty() ? p.row().DBEdit2 : p.row().DBEdit4;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed.isEmpty() ? QStringLiteral("Pacht") : typed);
        QCOMPARE(table.State(), TDataSetState::dsEdit);
        p.program->DBNavigator2->Button(TNavigateBtn::nbPost)->click();
        QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck"), QStringList{stored});
        QCOMPARE(table.State(), TDataSetState::dsBrowse);
        QVERIFY(p.boxes.isEmpty());
    }

    void emptyDateFieldBecomesTodayAtSave()
    {
        Program p;
        p.seed({QStringLiteral("NULL, 7, 'Miete', 'Nein', 100, 1")});
        p.start();
        p.data().Tbl_Scheck.Cancel();
        p.program->DBNavigator1->BtnClick(TNavigateBtn::nbFirst);
        QCOMPARE(p.row().DateEdit1->text(), QString());
        p.row().DBEdit2->setFocus();
        QTest::keyClicks(p.row().DBEdit2, QStringLiteral("e"));
        p.program->DBNavigator2->Button(TNavigateBtn::nbPost)->click();
        QCOMPARE(p.checks("SELECT Ausstelldatum, Verwendungszweck FROM Scheck"),
                 QStringList{QStringLiteral("2026-06-15|Mietee")});
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("15.06.2026"));
        QVERIFY(p.boxes.isEmpty());
    }

    // A save that starts while the date field still holds a text that is no
    // date: the message, nothing stored, the typed check kept as it was.
    void invalidDateAtSaveKeepsTheCheck_data()
    {
        QTest::addColumn<bool>("byF5");
        QTest::newRow("F5 in the date field") << true;
        QTest::newRow("post button") << false;
    }
    void invalidDateAtSaveKeepsTheCheck()
    {
        QFETCH(bool, byF5);
        Program p;
        p.start();
        Program::enter(QStringLiteral("1.2.2026"));
        Program::enter(QStringLiteral("5"));
        QTest::keyClicks(Program::focus(), QStringLiteral("Gas"));
        TDateEdit *date = p.row().DateEdit1;
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("31.02.2026"));
        QCOMPARE(Program::focus(), static_cast<QWidget *>(date));
        if (byF5)
            QTest::keyClick(date, Qt::Key_F5);
        else
            p.program->DBNavigator2->Button(TNavigateBtn::nbPost)->click();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QCOMPARE(p.boxes.first().text, QStringLiteral("'31.02.2026' ist kein gültiges Datum"));
        QCOMPARE(p.checks(), QStringList());
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.row().DBEdit1->text(), QStringLiteral("5"));
        QCOMPARE(p.row().DBEdit2->text(), QStringLiteral("Gas"));
        QCOMPARE(date->text(), QStringLiteral("31.02.2026"));
        QVERIFY(p.data().Tbl_ScheckGebucht->IsNull()); // the booked flag rule did not run
    }

    void enterInTheGridGoesToTheDateField()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Gas"), QStringLiteral("50"), QString());
        TDBGrid *grid = p.program->DBGrid1;
        // Leaving the empty date field gives it today's date and keeps the
        // focus there once; the second F2 reaches the grid.
        QTest::keyClick(Program::focus(), Qt::Key_F2);
        QTRY_COMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QTest::keyClick(Program::focus(), Qt::Key_F2);
        QCOMPARE(Program::focus(), static_cast<QWidget *>(grid));
        const QStringList before = p.checks();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QCOMPARE(p.checks(), before);
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 1);
        QVERIFY(p.boxes.isEmpty());
    }

    void booking_data()
    {
        QTest::addColumn<QString>("bookedBefore"); // typed into Gebucht with the check
        QTest::addColumn<QString>("dialogDate");
        QTest::addColumn<bool>("byEnter"); // Enter in the date field instead of a click on OK
        QTest::addColumn<QString>("stored"); // empty: the dialog stays open, nothing stored
        QTest::newRow("with a date") << "" << "15.03.1997" << false << "Ja|1997-03-15";
        QTest::newRow("Enter in the date field is OK") << "" << "15.03.1997" << true << "Ja|1997-03-15";
        QTest::newRow("empty date is today") << "" << "" << false << "Ja|2026-06-15";
        QTest::newRow("booked before: its date is replaced") << "j" << "15.03.1997" << false << "Ja|1997-03-15";
        // Enter presses OK before the field's own check on leaving.
        QTest::newRow("invalid date keeps the dialog") << "" << "31.02.1997" << true << "";
    }
    void booking()
    {
        QFETCH(QString, bookedBefore);
        QFETCH(QString, dialogDate);
        QFETCH(bool, byEnter);
        QFETCH(QString, stored);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Gas"), QStringLiteral("50"),
                    bookedBefore);
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        QCOMPARE(p.row().DBText1->text(), bookedBefore.isEmpty() ? QStringLiteral("50,00 €") : QString());

        TBuchen &dialog = *p.program->Buchen;
        bool closed = false;
        if (!execWith(dialog, [&] {
            if (byEnter) {
                dialog.DateEdit1->setFocus();
                QTRY_VERIFY(dialog.DateEdit1->hasFocus());
            }
            dialog.DateEdit1->setText(dialogDate);
            if (byEnter)
                QTest::keyClick(dialog.DateEdit1, Qt::Key_Return);
            else
                QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
            closed = !dialog.isVisible();
        }, BookingDialog))
            return;

        if (stored.isEmpty()) {
            QVERIFY(!closed);
            QCOMPARE(p.boxes.size(), 1);
            QCOMPARE(p.boxes.first().text, QStringLiteral("'31.02.1997' ist kein gültiges Datum"));
            QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck"),
                     QStringList{QStringLiteral("Nein|NULL")});
            QCOMPARE(table.State(), TDataSetState::dsEdit); // "Ja" pending in the record
        } else {
            QVERIFY(closed);
            QVERIFY(p.boxes.isEmpty());
            QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck"),
                     QStringList{stored});
            QCOMPARE(table.State(), TDataSetState::dsBrowse);
            QCOMPARE(p.row().DBText1->text(), QString()); // left the open balance
        }
    }

    // The booking command on the untouched new check opens no dialog: the
    // message, and nothing changes; on a chosen check it books that one.
    void bookingNeedsAChosenCheck_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("chosen"); // a stored check chosen in the grid first
        for (const char *via : {"Strg+B", "menu", "toolbar"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 on the untouched new check").arg(QString::fromLatin1(via))))
                << QString::fromLatin1(via) << false;
        }
        QTest::newRow("Strg+B on a chosen check") << "Strg+B" << true;
    }
    void bookingNeedsAChosenCheck()
    {
        QFETCH(QString, via);
        QFETCH(bool, chosen);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Gas"), QStringLiteral("50"), QString());
        TTable &table = p.data().Tbl_Scheck;
        if (chosen) {
            QTest::keyClick(Program::focus(), Qt::Key_F2);          // leaving the empty date gives it today...
            QTest::keyClick(Program::focus(), Qt::Key_F2);          // ...and the second F2 reaches the grid
            QTest::keyClick(p.program->DBGrid1, Qt::Key_Up);        // removes the untouched new check
            QCOMPARE(table.State(), TDataSetState::dsBrowse);
        }
        THauptfenster &main = *p.program->Hauptfenster;
        const QString shown = modalShownBy([&] {
            if (via == QStringLiteral("Strg+B"))
                QTest::keyClick(Program::focus(), Qt::Key_B, Qt::ControlModifier);
            else if (via == QStringLiteral("menu"))
                main.Scheckbuchen2->trigger();
            else
                QTest::mouseClick(main.SpeedButton7, Qt::LeftButton);
        });
        if (chosen) {
            QCOMPARE(shown, QStringLiteral("Buchen"));
            QVERIFY(p.boxes.isEmpty());
            return;
        }
        QCOMPARE(shown, QString());
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Notice);
        QCOMPARE(p.boxes.first().text,
                 QStringLiteral("Bitte wählen Sie in der Liste zuerst den Scheck, den Sie buchen möchten."));
        QCOMPARE(table.State(), TDataSetState::dsInsert); // still on the new check
        QCOMPARE(p.checks("SELECT Schecknummer, Gebucht, Buchdatum FROM Scheck"),
                 QStringList{QStringLiteral("5|Nein|NULL")});
    }

    // Abbruch changes nothing, whatever was typed in the dialog, and the
    // dialog shows that text again the next time, also on a later day.
    void bookingDialogKeepsItsDate()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Gas"), QStringLiteral("50"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        const QStringList before = p.checks();
        TBuchen &dialog = *p.program->Buchen;
        QString shownFirst;
        bool closedByAbbruch = false;
        if (!execWith(dialog, [&] {
            shownFirst = dialog.DateEdit1->text();
            dialog.DateEdit1->setText(QStringLiteral("15.03.1997"));
            QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
            closedByAbbruch = !dialog.isVisible();
        }, BookingDialog))
            return;
        QCOMPARE(shownFirst, QStringLiteral("15.06.2026"));
        QVERIFY(closedByAbbruch);
        QCOMPARE(p.checks(), before);
        QCOMPARE(table.State(), TDataSetState::dsBrowse);

        SetClock([] { return QDateTime(QDate(2026, 6, 20), QTime(9, 0)); });
        QString shownAgain;
        if (!execWith(dialog, [&] { shownAgain = dialog.DateEdit1->text(); }, BookingDialog))
            return;
        QCOMPARE(shownAgain, QStringLiteral("15.03.1997"));
        QCOMPARE(p.checks(), before);
    }

    // Each way of deleting asks the same question; afterwards the date field
    // shows the date of the check that is then current, whatever the answer.
    void deleting_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("ok");
        QTest::newRow("pop-up menu, OK deletes") << "popup" << true;
        QTest::newRow("pop-up menu, Cancel keeps") << "popup" << false;
        QTest::newRow("navigator button, OK deletes") << "navigator" << true;
        QTest::newRow("navigator button, Cancel keeps") << "navigator" << false;
        QTest::newRow("Ctrl+Del in the grid, OK deletes") << "grid" << true;
    }
    void deleting()
    {
        QFETCH(QString, via);
        QFETCH(bool, ok);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.typeCheck(QStringLiteral("2.2.2026"), QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        table.First();
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("01.02.2026"));
        p.deleteAnswer = ok;
        if (via == QStringLiteral("popup"))
            p.program->Hauptfenster->Schecklschen1Click();
        else if (via == QStringLiteral("navigator"))
            p.program->DBNavigator2->Button(TNavigateBtn::nbDelete)->click();
        else
            QTest::keyClick(p.program->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(p.questions, QStringList{QStringLiteral("Datensatz löschen?")});
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck ORDER BY 1"),
                 ok ? L({"2"}) : L({"1", "2"}));
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), ok ? 2 : 1);
        QCOMPARE(p.row().DateEdit1->text(), ok ? QStringLiteral("02.02.2026") : QStringLiteral("01.02.2026"));
        QVERIFY(p.boxes.isEmpty());
    }

    // A right click makes the check under the mouse current before the
    // grid's menu opens, also when the leave rule removes the untouched new
    // check on the way and the rows below it move up; "Scheck löschen" then
    // deletes exactly that check.
    void popupMenuActsOnTheRowUnderTheMouse_data()
    {
        QTest::addColumn<bool>("insertedAbove"); // the new check put before the first one with F4
        QTest::addColumn<int>("row");            // clicked
        QTest::addColumn<int>("number");         // the check shown there
        QTest::newRow("above the appended new check") << false << 0 << 1;
        QTest::newRow("below a new check inserted above, rows shift") << true << 3 << 3;
    }
    void popupMenuActsOnTheRowUnderTheMouse()
    {
        QFETCH(bool, insertedAbove);
        QFETCH(int, row);
        QFETCH(int, number);
        Program p;
        p.seed({QStringLiteral("'2026-02-01', 1, 'A', 'Nein', 1, 1"), QStringLiteral("'2026-02-02', 2, 'B', 'Nein', 2, 1"),
                QStringLiteral("'2026-02-03', 3, 'C', 'Nein', 3, 1")});
        p.start();
        TTable &table = p.data().Tbl_Scheck;
        if (insertedAbove) {
            table.Cancel();
            table.First();
            QTest::keyClick(Program::focus(), Qt::Key_F4);
            QCOMPARE(table.CurrentRow(), 0);
        }
        QCOMPARE(table.State(), TDataSetState::dsInsert);
        TDBGrid *grid = p.program->DBGrid1;
        QCOMPARE(grid->GridModel()->index(row, 1).data().toString(), QString::number(number));

        p.rightClickRow(row);
        QMenu *menu = p.program->Hauptfenster->PopupMenu1;
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(table.State(), TDataSetState::dsBrowse);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), number);
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(grid->GridModel()->index(selected.first().row(), 1).data().toString(), QString::number(number));

        QTest::keyClick(menu, Qt::Key_L); // "Scheck &löschen"
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(p.questions, QStringList{QStringLiteral("Datensatz löschen?")});
        QStringList left = L({"1", "2", "3"});
        left.removeAll(QString::number(number));
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck ORDER BY 1"), left);
        QVERIFY(p.boxes.isEmpty());
    }

    // The question about a typed check that is not saved, before the
    // closing question: "Ja" saves it as Enter in the type list does (and
    // appends nothing), "Nein" drops it, "Abbrechen" keeps the program.
    void unsavedCheckAtClosing_data()
    {
        QTest::addColumn<QString>("typed"); // "new", "stored date", "nothing", "no purpose"
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("stored");
        const QStringList none{QStringLiteral("5|Alt|2026-01-05")};
        const QStringList saved{QStringLiteral("5|Alt|2026-01-05"), QStringLiteral("7|Strom|2026-03-03")};
        QTest::newRow("new check, Ja saves it") << "new" << int(MessageBoxAnswer::Ja) << true << saved;
        QTest::newRow("new check, Nein drops it") << "new" << int(MessageBoxAnswer::Nein) << true << none;
        QTest::newRow("new check, Abbrechen stays") << "new" << int(MessageBoxAnswer::Abbrechen) << false << none;
        QTest::newRow("stored check with a typed date, Ja saves it")
            << "stored date" << int(MessageBoxAnswer::Ja) << true << QStringList{QStringLiteral("5|Alt|2026-09-09")};
        QTest::newRow("untouched new check, no question") << "nothing" << int(MessageBoxAnswer::Abbrechen) << true
                                                          << none;
        QTest::newRow("Ja on a check without purpose: message, stays")
            << "no purpose" << int(MessageBoxAnswer::Ja) << false << none;
    }
    void unsavedCheckAtClosing()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QStringList, stored);
        Program p;
        p.seed({QStringLiteral("'2026-01-05', 5, 'Alt', 'Nein', 5, 1")});
        p.start();
        p.cancelQuestionAnswer = MessageBoxAnswer(answer);
        if (typed == QStringLiteral("new") || typed == QStringLiteral("no purpose")) {
            Program::enter(QStringLiteral("3.3.2026"));
            Program::enter(QStringLiteral("7"));
            if (typed == QStringLiteral("new"))
                QTest::keyClicks(Program::focus(), QStringLiteral("Strom")); // still in the purpose
        } else if (typed == QStringLiteral("stored date")) {
            p.data().Tbl_Scheck.Cancel();
            p.row().DateEdit1->setFocus();
            p.row().DateEdit1->selectAll();
            QTest::keyClicks(p.row().DateEdit1, QStringLiteral("9.9.2026"));
        }
        THauptfenster &main = *p.program->Hauptfenster;
        QTest::keyClick(Program::focus(), Qt::Key_X, Qt::AltModifier); // "&Beenden"
        QCOMPARE(main.isVisible(), !closed);

        QStringList asked;
        for (const MessageBoxRequest &box : std::as_const(p.boxes))
            asked << box.text;
        const QString unsaved =
            QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?");
        const QString closing = QStringLiteral("Möchten Sie wirklich Talvero beenden?");
        if (typed == QStringLiteral("nothing"))
            QCOMPARE(asked, QStringList{closing});
        else if (typed == QStringLiteral("no purpose"))
            QCOMPARE(asked, (QStringList{unsaved, QStringLiteral("Der Scheck kann ohne Schecknummer und "
                                                                 "Verwendungszweck nicht gespeichert werden.")}));
        else if (closed)
            QCOMPARE(asked, (QStringList{unsaved, closing}));
        else
            QCOMPARE(asked, QStringList{unsaved});
        QCOMPARE(p.checks("SELECT Schecknummer, Verwendungszweck, Ausstelldatum FROM Scheck ORDER BY 1"), stored);
        if (!closed) {
            // Everything typed is still there, the check still unsaved.
            QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
            QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("03.03.2026"));
            QCOMPARE(p.row().DBEdit1->text(), QStringLiteral("7"));
        } else if (answer == int(MessageBoxAnswer::Ja) && typed == QStringLiteral("new")) {
            QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsBrowse); // nothing appended
        }
    }

    // On the new check of an empty checkbook the first delete only drops it;
    // the next one is refused by the store after the question.
    void deletingOnAnEmptyTable()
    {
        Program p;
        p.start();
        THauptfenster &main = *p.program->Hauptfenster;
        main.Schecklschen1->trigger();
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsBrowse);
        QVERIFY(p.boxes.isEmpty());
        main.Schecklschen1->trigger();
        QCOMPARE(p.questions.size(), 2);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QCOMPARE(p.boxes.first().text, QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"));
        QCOMPARE(p.checks(), QStringList());
    }

    void deletingTheNewCheckLeavesTheTable()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.program->DBNavigator2->BtnClick(TNavigateBtn::nbDelete);
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsBrowse);
        QCOMPARE(p.checks("SELECT count(*) FROM Scheck"), L({"1"}));
    }

    // The checkbook outlives the entry row: once the row is gone, the check
    // table runs none of its rules and the Art column still names the type.
    void checkbookOutlivesTheEntryRow()
    {
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        Checkbook book;
        book.BindCheckbook(dir.path());
        auto row = std::make_unique<TEntryRow>(book);
        TTable &table = book.Hauptfenster.Tbl_Scheck;
        QVERIFY(table.BeforePost);
        row.reset();
        QVERIFY(!table.OnNewRecord && !table.AfterInsert && !table.AfterEdit && !table.BeforePost);
        table.Append();
        book.Hauptfenster.Tbl_ScheckSchecknummer->SetAsInteger(3);
        book.Hauptfenster.Tbl_ScheckScheck_art->SetAsInteger(2);
        table.Post();
        QCOMPARE(book.Hauptfenster.Tbl_ScheckArt->DisplayText(), QStringLiteral("Barscheck"));
    }

    void settingsAcrossRestart()
    {
        Program p;
        writeFile(p.dir.filePath(QStringLiteral("TALVERO.CFG")), p.dir.path().toUtf8() + "\r\n1\r\n1\r\n8421504\r\n");
        p.start();
        THauptfenster &main = *p.program->Hauptfenster;
        QCOMPARE(p.program->DBGrid1->palette().color(QPalette::Base), QColor(0x80, 0x80, 0x80));
        QCOMPARE(main.ComboBox1->currentText(), QStringLiteral("dunkelgrau (dunkel)"));

        main.Werkzeugleisteausgeschaltet1->trigger();
        QVERIFY(!main.SpeedPanel->isVisible());
        p.questionAnswer = MessageBoxAnswer::Ja;
        QVERIFY(main.close());
        p.program.reset();

        p.start();
        QVERIFY(!p.program->Hauptfenster->SpeedPanel->isVisible());
        QVERIFY(!p.program->Hauptfenster->Werkzeugleisteausgeschaltet1->isChecked());
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
    }

    void startWithoutCheckbookShowsTheEngineError()
    {
        Program p(WholeProgram::Files::Nothing);
        p.start();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes.first().text.contains(QStringLiteral("SCHECKAR.DB"), Qt::CaseInsensitive)
                     || p.boxes.first().text.contains(QStringLiteral("SCHECK.DB"), Qt::CaseInsensitive),
                 qPrintable(p.boxes.first().text));
        QVERIFY(!p.data().Tbl_Scheck.Active());
        QVERIFY(p.program->Hauptfenster->isVisible());
    }
};

QTEST_MAIN(TestRegisterFlows)
#include "tst_register_flows.moc"
