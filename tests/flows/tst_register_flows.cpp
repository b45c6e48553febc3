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
#include "support/rawsqlite.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// Shows dialog modally and runs action inside it, as a user would act in
// the open dialog; a dialog that action leaves open is closed with reject.
// False when the dialog had to be closed by the watchdog.
bool RunModal(QDialog &dialog, const std::function<void()> &action)
{
    QTimer::singleShot(0, &dialog, [&] {
        action();
        if (dialog.isVisible())
            dialog.reject();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] { dialog.reject(); });
    watchdog.start(5000);
    dialog.exec();
    return watchdog.isActive();
}

// The program on a fresh default checkbook that is also its program
// directory; message boxes and the delete question answered by the test.
struct Program {
    QTemporaryDir dir;
    QList<MessageBoxRequest> boxes;
    MessageBoxAnswer answer = MessageBoxAnswer::Ja;
    ScopedMessageBoxResponder responder{[this](const MessageBoxRequest &request) {
        boxes << request;
        return request.kind == MessageBoxKind::Question ? answer : MessageBoxAnswer::Ok;
    }};
    QStringList questions;
    bool deleteAnswer = true;
    std::unique_ptr<TalveroProgram> program;

    explicit Program(bool createCheckbook = true)
    {
        if (createCheckbook)
            CreateDefaultCheckbook(dir.path());
    }

    ~Program()
    {
        SetConfirmHook({});
        if (program)
            program->Hauptfenster->hide();
    }

    void start()
    {
        program = std::make_unique<TalveroProgram>();
        SetConfirmHook([this](QWidget *, const QString &question) {
            questions << question;
            return deleteAnswer;
        });
        program->Hauptfenster->hooks().setProgramDirectory = [this](AppState &state) {
            state.programDirectory = dir.path();
            state.checkbookDirectory = dir.path();
        };
        program->Hauptfenster->show();
        QVERIFY(QTest::qWaitForWindowActive(program->Hauptfenster.get()));
    }

    // Checks written into SCHECK.DB before the program starts, in the
    // columns Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag,
    // Scheck_art, Buchdatum.
    void seed(const QString &values)
    {
        QCOMPARE(rawExecError(checkFile(), QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, "
                                                     "Verwendungszweck, Gebucht, Betrag, Scheck_art, Buchdatum) "
                                                     "VALUES ")
                                          + values),
                 QString());
    }

    HauptfensterData &data() { return program->Book->Hauptfenster; }
    TEntryRow &row() { return *program->EntryRow; }
    QString checkFile() const { return dir.filePath(QStringLiteral("SCHECK.DB")); }
    QStringList checks(const char *sql = "SELECT Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, "
                                         "Betrag, Scheck_art, Buchdatum FROM Scheck ORDER BY rowid")
    {
        return rawRows(checkFile(), QString::fromUtf8(sql));
    }

    static QWidget *focus() { return QApplication::focusWidget(); }

    // Types text into whatever has the focus, then Enter, and lets the
    // queued focus moves happen.
    static void enter(const QString &text)
    {
        QWidget *target = focus();
        QVERIFY(target);
        for (const QChar c : text) {
            // keyClicks types Latin-1 only.
            if (c.unicode() < 256)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(focus(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // A whole check through the row with the Enter key alone; the type list
    // keeps its preset type 1.
    void typeCheck(const QString &date, const QString &number, const QString &purpose, const QString &amount,
                   const QString &booked)
    {
        QCOMPARE(focus(), static_cast<QWidget *>(row().DateEdit1));
        enter(date);
        QCOMPARE(focus(), static_cast<QWidget *>(row().DBEdit1));
        enter(number);
        enter(purpose);
        enter(amount);
        enter(booked);
        QCOMPARE(focus(), static_cast<QWidget *>(row().DBLookupCombo1));
        enter(QString());
    }
};

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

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

    void checkWithoutNumberVanishes_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("number 0") << "0";
        QTest::newRow("no number, purpose only") << "";
    }
    void checkWithoutNumberVanishes()
    {
        QFETCH(QString, number);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), number, QStringLiteral("Zweck"), QStringLiteral("10"), QString());
        QCOMPARE(p.checks(), QStringList());
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        if (!number.isEmpty()) {
            // Number 0: the save removed the check, nothing was appended.
            QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsBrowse);
            QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 0);
        }
    }

    void storedCheckWithNumberClearedIsDeleted()
    {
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
        QVERIFY_THROWS_EXCEPTION(EAbort, p.program->DBNavigator2->BtnClick(TNavigateBtn::nbPost));
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck"), L({"6"}));
        QCOMPARE(table.State(), TDataSetState::dsBrowse);
        QCOMPARE(table.RecordCount(), 1);
        QVERIFY(p.boxes.isEmpty());
    }

    void amountWithThousandsSeparator_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("stored"); // empty: refused with the field's message
        QTest::newRow("grouped thousands") << "1.234,50" << "1234.5";
        QTest::newRow("point where the comma belongs") << "12.50" << "";
    }
    void amountWithThousandsSeparator()
    {
        QFETCH(QString, amount);
        QFETCH(QString, stored);
        Program p;
        p.start();
        Program::enter(QStringLiteral("3.1.2026"));
        Program::enter(QStringLiteral("7"));
        Program::enter(QStringLiteral("Strom"));
        Program::enter(amount);
        if (stored.isEmpty()) {
            // Refused on leaving the edit: the message, the text kept as
            // typed, the focus back in the amount.
            QTRY_COMPARE(p.boxes.size(), 1);
            QCOMPARE(p.boxes.first().text, QStringLiteral("'12.50' ist kein gültiger Gleitkommawert für Feld 'Betrag'"));
            QTRY_COMPARE(Program::focus(), static_cast<QWidget *>(p.row().DBEdit3));
            QCOMPARE(p.row().DBEdit3->text(), amount);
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
        // The save rules ran up to the removal: the empty date became today.
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("15.06.2026"));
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

    void storedDateTrap()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Alt"), QStringLiteral("5"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel(); // leave the new check
        table.First();
        p.program->EntryRow->DBNavigator1Click();
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("01.02.2026"));

        // Only the date changed, then Enter through the row: editing starts
        // in the type list and copies the stored date back before the save.
        p.row().DateEdit1->setFocus();
        p.row().DateEdit1->selectAll();
        p.typeCheck(QStringLiteral("9.9.2026"), QString(), QString(), QString(), QString());
        QCOMPARE(p.checks("SELECT Ausstelldatum FROM Scheck"),
                 QStringList{QStringLiteral("2026-02-01")});

        // A bound field first, the date afterwards: the new date is stored.
        table.Cancel();
        table.First();
        p.row().DBEdit2->setFocus();
        QTest::keyClicks(p.row().DBEdit2, QStringLiteral("er"));
        p.row().DateEdit1->setFocus();
        p.row().DateEdit1->selectAll();
        QTest::keyClicks(p.row().DateEdit1, QStringLiteral("9.9.2026"));
        p.row().DBLookupCombo1->setFocus();
        QTest::keyClick(p.row().DBLookupCombo1, Qt::Key_Return);
        QCOMPARE(p.checks("SELECT Ausstelldatum, Verwendungszweck FROM Scheck"),
                 QStringList{QStringLiteral("2026-09-09|Alter")});
    }

    void invalidDateBecomesTodayAndKeepsTheFocus()
    {
        Program p;
        p.start();
        Program::enter(QStringLiteral("32.12"));
        QCoreApplication::processEvents();
        QTRY_COMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("15.06.2026"));
        QVERIFY(p.boxes.isEmpty());
    }

    void orderCommands()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.typeCheck(QStringLiteral("2.2.2026"), QStringLiteral("3"), QStringLiteral("B"), QStringLiteral("2"), QString());
        THauptfenster &main = *p.program->Hauptfenster;
        TTable &table = p.data().Tbl_Scheck;
        // The untouched new check is removed by the leave rule and the order
        // stays, while the menu already marks the new one.
        main.nachSchecknummer1->trigger();
        QVERIFY(main.nachSchecknummer1->isChecked());
        QVERIFY(!main.nachDatum1->isChecked());
        QCOMPARE(table.IndexFieldNames(), QStringLiteral("Ausstelldatum"));
        QCOMPARE(table.RecordCount(), 2);
        QVERIFY(p.boxes.isEmpty());
        // Given again, it switches; the current check stays current.
        main.nachSchecknummer1->trigger();
        QCOMPARE(table.IndexFieldNames(), QStringLiteral("Schecknummer"));
        QCOMPARE(p.program->DBGrid1->GridModel()->index(0, 1).data().toString(), QStringLiteral("3"));
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 3);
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
        p.seed(QStringLiteral("('2026-01-05', 7, 'Miete', '%1', 100, 1, %2)").arg(storedFlag, storedDate));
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
        p.seed(QStringLiteral("(NULL, 7, 'Miete', 'Nein', 100, 1, NULL)"));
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
        QVERIFY(RunModal(dialog, [&] {
            if (byEnter) {
                dialog.DateEdit1->setFocus();
                QVERIFY(QTest::qWaitForWindowActive(&dialog));
                QTRY_VERIFY(dialog.DateEdit1->hasFocus());
            }
            dialog.DateEdit1->setText(dialogDate);
            if (byEnter)
                QTest::keyClick(dialog.DateEdit1, Qt::Key_Return);
            else
                QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
            closed = !dialog.isVisible();
        }));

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

    // The first OK removes the new check without number and leaves the
    // dialog open; the next one books the check that is then current.
    void bookingCheckWithoutNumberKeepsDialogOpen()
    {
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Gas"), QStringLiteral("50"), QString());
        TTable &table = p.data().Tbl_Scheck;
        QCOMPARE(table.State(), TDataSetState::dsInsert); // on the new, empty check
        TBuchen &dialog = *p.program->Buchen;
        bool openAfterFirst = false;
        bool openAfterSecond = true;
        QVERIFY(RunModal(dialog, [&] {
            dialog.BitBtn1Click();
            openAfterFirst = dialog.isVisible();
            dialog.BitBtn1Click();
            openAfterSecond = dialog.isVisible();
        }));
        QVERIFY(openAfterFirst);
        QVERIFY(!openAfterSecond);
        QVERIFY(p.boxes.isEmpty());
        // The dialog's date field gave itself today's date when first shown.
        QCOMPARE(p.checks("SELECT Schecknummer, Gebucht, Buchdatum FROM Scheck"),
                 QStringList{QStringLiteral("5|Ja|2026-06-15")});
        QCOMPARE(table.RecordCount(), 1);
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
        QVERIFY(RunModal(dialog, [&] {
            shownFirst = dialog.DateEdit1->text();
            dialog.DateEdit1->setText(QStringLiteral("15.03.1997"));
            QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
            closedByAbbruch = !dialog.isVisible();
        }));
        QCOMPARE(shownFirst, QStringLiteral("15.06.2026"));
        QVERIFY(closedByAbbruch);
        QCOMPARE(p.checks(), before);
        QCOMPARE(table.State(), TDataSetState::dsBrowse);

        SetClock([] { return QDateTime(QDate(2026, 6, 20), QTime(9, 0)); });
        QString shownAgain;
        QVERIFY(RunModal(dialog, [&] { shownAgain = dialog.DateEdit1->text(); }));
        QCOMPARE(shownAgain, QStringLiteral("15.03.1997"));
        QCOMPARE(p.checks(), before);
    }

    // Each way of deleting asks the same question; only the pop-up menu
    // (through the moving navigator) puts the current check's date into the
    // date field afterwards, whatever the answer.
    void deleting_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("dateAfter");
        QTest::newRow("pop-up menu, OK deletes") << "popup" << true << "02.02.2026";
        QTest::newRow("pop-up menu, Cancel keeps") << "popup" << false << "01.02.2026";
        QTest::newRow("navigator button, OK deletes") << "navigator" << true << "x";
        QTest::newRow("navigator button, Cancel keeps") << "navigator" << false << "x";
        QTest::newRow("Ctrl+Del in the grid, OK deletes") << "grid" << true << "x";
    }
    void deleting()
    {
        QFETCH(QString, via);
        QFETCH(bool, ok);
        QFETCH(QString, dateAfter);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.typeCheck(QStringLiteral("2.2.2026"), QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        table.First();
        p.row().DateEdit1->setText(QStringLiteral("x"));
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
        QCOMPARE(p.row().DateEdit1->text(), dateAfter);
        QVERIFY(p.boxes.isEmpty());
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
        QCOMPARE(main.ComboBox1->currentIndex(), 0);

        main.Werkzeugleisteausgeschaltet1->trigger();
        QVERIFY(!main.SpeedPanel->isVisible());
        p.answer = MessageBoxAnswer::Ja;
        QVERIFY(main.close());
        p.program.reset();

        p.start();
        QVERIFY(!p.program->Hauptfenster->SpeedPanel->isVisible());
        QVERIFY(!p.program->Hauptfenster->Werkzeugleisteausgeschaltet1->isChecked());
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
    }

    void startWithoutCheckbookShowsTheEngineError()
    {
        Program p(false);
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
