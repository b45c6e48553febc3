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
#include "dateedit/datetext.h"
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

#include <memory>

using namespace testsupport;

namespace {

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
        if (!text.isEmpty())
            QTest::keyClicks(target, text);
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

    void booking_data()
    {
        QTest::addColumn<QString>("dialogDate");
        QTest::addColumn<QString>("stored"); // empty: the dialog stays open, nothing stored
        QTest::newRow("with a date") << "15.03.1997" << "Ja|1997-03-15";
        QTest::newRow("empty date is today") << "" << "Ja|2026-06-15";
        QTest::newRow("invalid date keeps the dialog") << "31.02.1997" << "";
    }
    void booking()
    {
        QFETCH(QString, dialogDate);
        QFETCH(QString, stored);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("5"), QStringLiteral("Gas"), QStringLiteral("50"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        QCOMPARE(p.row().DBText1->text(), QStringLiteral("50,00 €"));

        TBuchen &dialog = *p.program->Buchen;
        bool closed = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.DateEdit1->setText(dialogDate);
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
            closed = !dialog.isVisible();
            if (!closed)
                dialog.reject();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] { dialog.reject(); });
        watchdog.start(5000);
        dialog.exec();
        QVERIFY(watchdog.isActive());

        if (stored.isEmpty()) {
            QVERIFY(!closed);
            QCOMPARE(p.boxes.size(), 1);
            QCOMPARE(p.boxes.first().text, QStringLiteral("'31.02.1997' ist kein gültiges Datum"));
            QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck"),
                     QStringList{QStringLiteral("Nein|NULL")});
            QCOMPARE(table.State(), TDataSetState::dsEdit); // "Ja" pending in the record
        } else {
            QVERIFY(closed);
            QCOMPARE(p.checks("SELECT Gebucht, Buchdatum FROM Scheck"),
                     QStringList{stored});
            QCOMPARE(p.row().DBText1->text(), QString()); // left the open balance
        }
    }

    void bookingCheckWithoutNumberKeepsDialogOpen()
    {
        Program p;
        p.start(); // on the new, empty check
        TBuchen &dialog = *p.program->Buchen;
        bool open = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.BitBtn1Click();
            open = dialog.isVisible();
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(open);
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(p.checks(), QStringList());
    }

    void deleting_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK deletes") << true;
        QTest::newRow("Cancel keeps") << false;
    }
    void deleting()
    {
        QFETCH(bool, ok);
        Program p;
        p.start();
        p.typeCheck(QStringLiteral("1.2.2026"), QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1"), QString());
        p.typeCheck(QStringLiteral("2.2.2026"), QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2"), QString());
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        table.First();
        p.row().DateEdit1->setText(QStringLiteral("x"));
        p.deleteAnswer = ok;
        p.program->Hauptfenster->Schecklschen1Click();
        QCOMPARE(p.questions, QStringList{QStringLiteral("Datensatz löschen?")});
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck ORDER BY 1"),
                 ok ? L({"2"}) : L({"1", "2"}));
        // Either way the date field shows the current check's date.
        QCOMPARE(p.row().DateEdit1->text(), ok ? QStringLiteral("02.02.2026") : QStringLiteral("01.02.2026"));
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
