// SPDX-License-Identifier: GPL-3.0-or-later
// What the user typed is what is stored: the whole program on a checkbook in
// a temporary directory, checks typed key by key through the entry row as a
// user does who types ahead without looking, and what lands in SCHECK.DB
// read back with SQLite. Dates, numbers, amounts and purposes that the row
// must neither change nor send on to another field.
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbnavigator.h"
#include "register/buchen.h"
#include "dateedit/dateedit.h"
#include "register/entryrow.h"
#include "register/purposeoffer.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"

#include "support/wholeprogram.h"
#include "support/germandates.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

using namespace testsupport;

namespace {

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

QString noDate(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiges Datum").arg(text);
}

} // namespace

class TestTypingFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetRegionalSettings(german()); }
    void init() { fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0))); }
    void cleanup() { SetClock({}); }

    // The date typed first, then the rest of the check typed ahead through
    // the row. A date is stored as that day; a text that is no date is
    // refused where it was typed: one message, the text selected, and the
    // keys after it never reach the number or the purpose.
    void datesAsTyped_data()
    {
        QTest::addColumn<QString>("typed");  // into the date field, then Enter
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("kept");   // what the date field holds when refused
        QTest::newRow("day and month with final full stop") << "5.3." << "2026-03-05" << "";
        QTest::newRow("28.12. is this year's") << "28.12." << "2026-12-28" << "";
        QTest::newRow("day and month") << "28.12" << "2026-12-28" << "";
        QTest::newRow("whole date") << "06.01.2026" << "2026-01-06" << "";
        QTest::newRow("empty is today") << "" << "2026-06-15" << "";
        // The slash is no key of the date field: 15/3/25 arrives as 15325.
        QTest::newRow("slashes discarded") << "15/3/25" << "" << "15325";
        QTest::newRow("digits only") << "030425" << "" << "030425";
        QTest::newRow("no such day") << "32.1.2026" << "" << "32.1.2026";
        QTest::newRow("no 29 February in 2026") << "29.2." << "" << "29.2.";
    }
    void datesAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        RegisterProgram p;
        p.start();
        RegisterProgram::enter(typed);
        if (stored.isEmpty()) {
            QCOMPARE(p.boxTexts(), QStringList{noDate(kept)});
            QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DateEdit1));
            QCOMPARE(p.row().DateEdit1->text(), kept);
            QCOMPARE(p.row().DateEdit1->selectedText(), kept);
            // Typed ahead: 725 replaces the refused text and is refused in
            // turn; the purpose's letter is no key of the date field.
            RegisterProgram::enter(QStringLiteral("725"));
            RegisterProgram::enter(QStringLiteral("j"));
            QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DateEdit1));
            QCOMPARE(p.row().DBEdit1->text(), QString());
            QCOMPARE(p.row().DBEdit2->text(), QString());
            QCOMPARE(p.boxTexts(), (QStringList{noDate(kept), noDate(QStringLiteral("725")),
                                                noDate(QStringLiteral("725"))}));
            QCOMPARE(p.checks(), QStringList());
            return;
        }
        QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBEdit1));
        for (const char *rest : {"725", "Strom", "10", "", ""})
            RegisterProgram::enter(QString::fromLatin1(rest));
        QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxTexts().join(u'\n')));
        QCOMPARE(p.checks("SELECT Ausstelldatum, Schecknummer, Verwendungszweck FROM Scheck"),
                 QStringList{stored + QStringLiteral("|725|Strom")});
    }

    // Leaving the date field with the mouse or the Tab key: the same
    // refusal, the focus back in the field, once, and the check unsaved.
    void dateRefusedOnLeaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab") << "tab";
        QTest::newRow("a click into the number") << "click";
    }
    void dateRefusedOnLeaving()
    {
        QFETCH(QString, how);
        RegisterProgram p;
        p.start();
        RegisterProgram::type(QStringLiteral("32.1.2026"));
        if (how == QStringLiteral("tab")) {
            QTest::keyClick(RegisterProgram::focus(), Qt::Key_Tab);
        } else {
            QWidget *window = &p.main();
            const QPoint at = p.row().DBEdit1->mapTo(window, p.row().DBEdit1->rect().center());
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QTRY_COMPARE(p.boxTexts(), QStringList{noDate(QStringLiteral("32.1.2026"))});
        QTRY_COMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        runQueuedWork();
        QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QCOMPARE(p.row().DateEdit1->selectedText(), QStringLiteral("32.1.2026"));
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.checks(), QStringList());
    }

    // Amounts typed through the row and saved with Enter in the type list:
    // whole euros written with dashes, and the refusal of amounts beyond
    // ten trillion, which names the field and keeps the text as typed.
    void amountsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused with message
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("'%1' liegt für Feld 'Betrag' außerhalb des erlaubten Bereichs von "
                                             "-10.000.000.000.000,00 € bis 10.000.000.000.000,00 €.");
        QTest::newRow("30,- is whole euros") << "30,-" << "30.0" << "";
        QTest::newRow("30,-- is whole euros") << "30,--" << "30.0" << "";
        QTest::newRow("grouped, with a dash") << "1.234,-" << "1234.0" << "";
        QTest::newRow("negative, with a dash") << "-30,-" << "-30.0" << "";
        QTest::newRow("ten trillion is the largest") << "10.000.000.000.000" << "10000000000000.0" << "";
        QTest::newRow("minus ten trillion is the smallest") << "-10000000000000" << "-10000000000000.0" << "";
        QTest::newRow("a cent beyond") << "10.000.000.000.000,01" << "" << range.arg(QStringLiteral("10.000.000.000.000,01"));
        QTest::newRow("below minus ten trillion") << "-10000000000001" << "" << range.arg(QStringLiteral("-10000000000001"));
        QTest::newRow("in exponent form") << "1e14" << "" << range.arg(QStringLiteral("1e14"));
        QTest::newRow("a dash after a digit is no amount")
            << "30,5-" << "" << QStringLiteral("'30,5-' ist kein gültiger Gleitkommawert für Feld 'Betrag'");
        QTest::newRow("three dashes are no amount")
            << "30,---" << "" << QStringLiteral("'30,---' ist kein gültiger Gleitkommawert für Feld 'Betrag'");
    }
    void amountsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        RegisterProgram p;
        p.start();
        for (const char *first : {"3.1.2026", "7", "Strom"})
            RegisterProgram::enter(QString::fromLatin1(first));
        RegisterProgram::enter(typed);
        if (!stored.isEmpty()) {
            RegisterProgram::enter(QString());
            RegisterProgram::enter(QString());
            QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxTexts().join(u'\n')));
            QCOMPARE(p.checks("SELECT printf('%.1f', Betrag) FROM Scheck"), QStringList{stored});
            return;
        }
        // Refused on leaving the amount: the text kept, the focus back.
        QTRY_COMPARE(p.boxTexts(), QStringList{message});
        QTRY_COMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBEdit3));
        QCOMPARE(p.row().DBEdit3->text(), typed);
        QCOMPARE(p.checks(), QStringList());
    }

    // A new check typed without a number is kept, whichever way the user
    // goes on; only the untouched new check goes silently. The number asked
    // for, the focus in the number field, every typed value still there.
    void checkWithoutNumberIsKept_data()
    {
        QTest::addColumn<QString>("number"); // typed into the number field
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");     // to the unsaved-check question, when asked
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("kept");
        const QString question =
            QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?");
        const QString askNumber = QStringLiteral("Bitte geben Sie eine Schecknummer ein.");
        const int none = int(MessageBoxAnswer::Ok);
        QTest::newRow("Enter in the type list") << "" << "enter" << none << QStringList{askNumber} << true;
        QTest::newRow("Enter in the type list, number 0") << "0" << "enter" << none << QStringList{askNumber} << true;
        QTest::newRow("the post button") << "" << "post" << none << QStringList{askNumber} << true;
        QTest::newRow("Strg+B") << "" << "book" << none << QStringList{askNumber} << true;
        QTest::newRow("a click on another check, Ja") << "" << "click" << int(MessageBoxAnswer::Ja)
                                                      << QStringList{question, askNumber} << true;
        QTest::newRow("a click on another check, Abbrechen")
            << "" << "click" << int(MessageBoxAnswer::Abbrechen) << QStringList{question} << true;
        QTest::newRow("a click on another check, Nein gives it up")
            << "" << "click" << int(MessageBoxAnswer::Nein) << QStringList{question} << false;
        QTest::newRow("F5, Ja") << "" << "F5" << int(MessageBoxAnswer::Ja) << QStringList{question, askNumber} << true;
    }
    void checkWithoutNumberIsKept()
    {
        QFETCH(QString, number);
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(bool, kept);
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-01-05', 5, 'Miete', 'Nein', 500, 1")});
        p.start();
        p.cancelQuestionAnswer = MessageBoxAnswer(answer);
        for (const QString &typed : {QStringLiteral("6.1.2026"), number, QStringLiteral("Strom"), QStringLiteral("50,50")})
            RegisterProgram::enter(typed);
        THauptfenster &main = p.main();
        if (how == QStringLiteral("enter")) {
            RegisterProgram::enter(QString()); // the booked flag
            QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBLookupCombo1));
            RegisterProgram::enter(QString());
        } else if (how == QStringLiteral("post")) {
            p.program->DBNavigator2->Button(TNavigateBtn::nbPost)->click();
        } else if (how == QStringLiteral("book")) {
            // The dialog opens on the typed check; booking it asks for the
            // number, and the dialog closes for it.
            TBuchen &dialog = *p.program->Buchen;
            if (!inModal(dialog, [&] { QTest::keyClick(RegisterProgram::focus(), Qt::Key_B, Qt::ControlModifier); },
                         [&] { QTest::keyClick(dialog.DateEdit1, Qt::Key_Return); }, QStringLiteral("the booking dialog"),
                         LeftOpen::Fail))
                return;
        } else if (how == QStringLiteral("click")) {
            p.clickRow(0);
        } else {
            QTest::keyClick(RegisterProgram::focus(), Qt::Key_F5);
        }
        if (!activate(&main, QStringLiteral("the main window")))
            return;
        runQueuedWork();
        QCOMPARE(p.boxTexts(), boxes);
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck"), QStringList{QStringLiteral("5")});
        if (!kept) {
            // Given up: the click went on to the check under the mouse.
            QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsBrowse);
            QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 5);
            return;
        }
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.row().DateEdit1->text(), QStringLiteral("06.01.2026"));
        QCOMPARE(p.row().DBEdit2->text(), QStringLiteral("Strom"));
        QCOMPARE(p.data().Tbl_ScheckBetrag->AsFloat(), 50.5);
        QCOMPARE(p.row().DBEdit4->text(), QString()); // not marked as booked on the way
        if (boxes.last() != QStringLiteral("Bitte geben Sie eine Schecknummer ein."))
            return;
        QTRY_COMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBEdit1));
        // The number typed now, the check is saved with Enter on through the row.
        RegisterProgram::type(QStringLiteral("1002"));
        QTest::keyClick(p.row().DBEdit1, Qt::Key_Tab); // leave it as it was
        p.row().DBLookupCombo1->setFocus();
        RegisterProgram::enter(QString());
        QCOMPARE(p.checks("SELECT Ausstelldatum, Schecknummer, Verwendungszweck, Betrag FROM Scheck ORDER BY 2"),
                 (QStringList{QStringLiteral("2026-01-05|5|Miete|500"), QStringLiteral("2026-01-06|1002|Strom|50.5")}));
    }

    // The untouched new check is given up silently, and the click reaches
    // the check under the mouse whatever the removal shifted; Strg+B then
    // books exactly that check.
    void leftClickChoosesTheCheckUnderTheMouse_data()
    {
        QTest::addColumn<bool>("insertedAbove"); // the new check put before the first one with F4
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("number");
        QTest::newRow("above the appended new check") << false << 1 << 2;
        QTest::newRow("below a new check inserted above, rows shift") << true << 3 << 3;
        QTest::newRow("the last check below the inserted one") << true << 1 << 1;
    }
    void leftClickChoosesTheCheckUnderTheMouse()
    {
        QFETCH(bool, insertedAbove);
        QFETCH(int, row);
        QFETCH(int, number);
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-02-01', 1, 'A', 'Nein', 1, 1"), QStringLiteral("'2026-02-02', 2, 'B', 'Nein', 2, 1"),
                QStringLiteral("'2026-02-03', 3, 'C', 'Nein', 3, 1")});
        p.start();
        TTable &table = p.data().Tbl_Scheck;
        if (insertedAbove) {
            table.Cancel();
            table.First();
            QTest::keyClick(RegisterProgram::focus(), Qt::Key_F4);
            QCOMPARE(table.CurrentRow(), 0);
        }
        QCOMPARE(p.grid().GridModel()->index(row, 1).data().toString(), QString::number(number));
        p.clickRow(row);
        QCOMPARE(table.State(), TDataSetState::dsBrowse);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), number);
        const QModelIndexList selected = p.grid().selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(p.grid().GridModel()->index(selected.first().row(), 1).data().toString(), QString::number(number));

        TBuchen &dialog = *p.program->Buchen;
        if (!inModal(dialog, [&] { QTest::keyClick(RegisterProgram::focus(), Qt::Key_B, Qt::ControlModifier); },
                     [&] { QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton); }, QStringLiteral("the booking dialog"),
                     LeftOpen::Fail))
            return;
        QCOMPARE(p.checks("SELECT Schecknummer FROM Scheck WHERE Gebucht = 'Ja'"), QStringList{QString::number(number)});
        QVERIFY(p.boxes.isEmpty());
    }

    // Leaving the number field with a number another check has already:
    // the status bar names that check, and saving stays allowed. The check
    // is found in a register larger than the rows read so far.
    void numberThatAnotherCheckHas_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("status"); // after leaving the number field
        QTest::addColumn<int>("stored");     // checks with the number after the save
        QTest::newRow("the number of an older check")
            << "1002" << "Die Schecknummer 1002 gibt es schon (Scheck vom 06.01.2026)." << 2;
        QTest::newRow("the newest of two with that number")
            << "77" << "Die Schecknummer 77 gibt es schon (Scheck vom 01.03.2026)." << 3;
        QTest::newRow("a check without date has it") << "88" << "Die Schecknummer 88 gibt es schon." << 2;
        QTest::newRow("a new number") << "5000" << "" << 1;
    }
    void numberThatAnotherCheckHas()
    {
        QFETCH(QString, number);
        QFETCH(QString, status);
        QFETCH(int, stored);
        RegisterProgram p;
        QStringList checks;
        for (int i = 1; i <= 3000; ++i)
            checks << QStringLiteral("'2025-01-01', %1, 'Zweck %1', 'Nein', 1, 1").arg(10000 + i);
        checks << QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 1")
               << QStringLiteral("'2026-02-01', 77, 'A', 'Nein', 1, 1") << QStringLiteral("'2026-03-01', 77, 'B', 'Nein', 1, 1")
               << QStringLiteral("NULL, 88, 'C', 'Nein', 1, 1");
        p.seed(checks);
        p.start();
        QLabel *bar = p.main().StatusBar;
        RegisterProgram::enter(QStringLiteral("7.1.2026"));
        RegisterProgram::enter(number);
        QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBEdit2));
        QCOMPARE(bar->text(), status);
        for (const char *rest : {"Gas", "12", "", ""})
            RegisterProgram::enter(QString::fromLatin1(rest));
        QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxTexts().join(u'\n')));
        QCOMPARE(p.checks(qPrintable(QStringLiteral("SELECT count(*) FROM Scheck WHERE Schecknummer = %1").arg(number))),
                 QStringList{QString::number(stored)});
        if (status.isEmpty())
            return;
        // The next check with a number of its own takes the word back.
        RegisterProgram::enter(QStringLiteral("8.1.2026"));
        RegisterProgram::enter(QStringLiteral("5001"));
        QCOMPARE(bar->text(), QString());
    }

    // A stored check left with its own number is no other check; given
    // another check's number it is named.
    void storedCheckKeepsItsOwnNumber()
    {
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 1"),
                QStringLiteral("'2026-01-07', 1003, 'Gas', 'Nein', 20, 1")});
        p.start();
        p.clickRow(0);
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 1002);
        TDBEdit *number = p.row().DBEdit1;
        number->setFocus();
        number->selectAll();
        RegisterProgram::enter(QStringLiteral("1002"));
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsEdit);
        QCOMPARE(p.main().StatusBar->text(), QString());
        number->setFocus();
        number->selectAll();
        RegisterProgram::enter(QStringLiteral("1003"));
        QCOMPARE(p.main().StatusBar->text(), QStringLiteral("Die Schecknummer 1003 gibt es schon (Scheck vom 07.01.2026)."));
    }

    // The purpose field offers earlier purposes of the checkbook that begin
    // with what is typed, without regard to case, each once, the most
    // recently issued first; % and _ are letters like others.
    void purposesOffered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offers"); // empty: no list
        QTest::newRow("most recent first, each once")
            << "mie" << L({"miete März", "Miete Januar", "Miete Februar"});
        QTest::newRow("upper case typed") << "MIETE F" << L({"Miete Februar"});
        QTest::newRow("an umlaut in the other case") << "ä" << L({"Ärztin"});
        QTest::newRow("a percent sign is no wildcard") << "100%" << L({"100% Rabatt"});
        QTest::newRow("an underscore is no wildcard") << "10_" << L({"10_Jahre"});
        QTest::newRow("nothing begins so") << "x" << QStringList();
        QTest::newRow("what is typed is no offer") << "Strom" << QStringList();
        QTest::newRow("at most eight") << "zweck" << L({"Zweck 12", "Zweck 11", "Zweck 10", "Zweck 09",
                                                              "Zweck 08", "Zweck 07", "Zweck 06", "Zweck 05"});
    }
    void purposesOffered()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offers);
        RegisterProgram p;
        QStringList checks{QStringLiteral("'2026-01-05', 1, 'Miete Januar', 'Nein', 1, 1"),
                           QStringLiteral("'2026-02-05', 2, 'Miete Februar', 'Nein', 1, 1"),
                           QStringLiteral("'2026-03-05', 3, 'miete März', 'Nein', 1, 1"),
                           QStringLiteral("'2026-02-10', 4, 'Miete Januar', 'Nein', 1, 1"),
                           QStringLiteral("'2026-01-10', 5, 'Strom', 'Nein', 1, 1"),
                           QStringLiteral("'2026-03-10', 6, 'Ärztin', 'Nein', 1, 1"),
                           QStringLiteral("'2026-01-11', 7, '100% Rabatt', 'Nein', 1, 1"),
                           QStringLiteral("'2026-01-12', 8, '1000 Schrauben', 'Nein', 1, 1"),
                           QStringLiteral("'2026-01-13', 9, '10_Jahre', 'Nein', 1, 1")};
        for (int i = 1; i <= 12; ++i)
            checks << QStringLiteral("'2025-01-%1', %2, 'Zweck %1', 'Nein', 1, 1").arg(i, 2, 10, QLatin1Char('0')).arg(100 + i);
        p.seed(checks);
        p.start();
        RegisterProgram::enter(QStringLiteral("7.1.2026"));
        RegisterProgram::enter(QStringLiteral("10"));
        TPurposeOffer *offer = p.row().PurposeOffer;
        RegisterProgram::type(typed);
        if (offers.isEmpty()) {
            QTest::qWait(3 * TPurposeOffer::PauseMs);
            QVERIFY(!offer->isVisible());
        } else {
            QTRY_COMPARE(offer->Offers(), offers);
        }
        QCOMPARE(p.row().DBEdit2->text(), typed);
        QCOMPARE(offer->ChosenRow(), -1);
        QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBEdit2));
        // Enter stores the text as typed and moves on; the offer ends.
        RegisterProgram::enter(QString());
        QVERIFY(!offer->isVisible());
        QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(p.row().DBEdit3));
        for (const char *rest : {"5", "", ""})
            RegisterProgram::enter(QString::fromLatin1(rest));
        QCOMPARE(p.checks("SELECT Verwendungszweck, Betrag FROM Scheck WHERE Schecknummer = 10"),
                 QStringList{typed + QStringLiteral("|5")});
        QVERIFY(p.boxes.isEmpty());
    }

    // An offer is taken only when picked: Down and Enter, or a click; the
    // picking Enter stays in the field, the next one moves on. Typed on
    // fast with the list open, every key lands where it lands without it.
    void purposePicked_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Down, Enter takes the first") << "down" << "Miete März";
        QTest::newRow("Down twice, Up, Enter") << "down down up" << "Miete März";
        QTest::newRow("Up from none takes the last") << "up" << "Miete Januar";
        QTest::newRow("a click") << "click" << "Miete Januar";
        QTest::newRow("Escape closes the offer, Enter goes on as typed") << "escape" << "Mi";
        QTest::newRow("typed on fast with the list open") << "type on" << "Miete Mai";
    }
    void purposePicked()
    {
        QFETCH(QString, how);
        QFETCH(QString, stored);
        RegisterProgram p;
        p.seed({QStringLiteral("'2026-01-05', 1, 'Miete Januar', 'Nein', 1, 1"),
                QStringLiteral("'2026-03-05', 3, 'Miete März', 'Nein', 1, 1")});
        p.start();
        RegisterProgram::enter(QStringLiteral("7.1.2026"));
        RegisterProgram::enter(QStringLiteral("10"));
        TPurposeOffer *offer = p.row().PurposeOffer;
        TDBEdit *purpose = p.row().DBEdit2;
        RegisterProgram::type(QStringLiteral("Mi"));
        QTRY_COMPARE(offer->Offers(), (QStringList{QStringLiteral("Miete März"), QStringLiteral("Miete Januar")}));
        if (how == QStringLiteral("type on")) {
            // Typed in one go, no pause: the amount lands in the amount.
            for (const char *rest : {"ete Mai", "\r", "12", "\r", "\r", "\r"}) {
                if (QString::fromLatin1(rest) == QStringLiteral("\r"))
                    RegisterProgram::enter(QString());
                else
                    RegisterProgram::type(QString::fromLatin1(rest));
            }
        } else {
            if (how == QStringLiteral("click")) {
                QListWidget *list = offer->List();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            } else {
                for (const QString &key : how.split(u' ')) {
                    QTest::keyClick(purpose, key == QStringLiteral("down") ? Qt::Key_Down
                                             : key == QStringLiteral("up") ? Qt::Key_Up
                                                                           : Qt::Key_Escape);
                }
                if (how != QStringLiteral("escape")) {
                    QTest::keyClick(purpose, Qt::Key_Return);
                    QCoreApplication::processEvents();
                }
            }
            QVERIFY(!offer->isVisible());
            QCOMPARE(purpose->text(), stored);
            QCOMPARE(RegisterProgram::focus(), static_cast<QWidget *>(purpose));
            for (const char *rest : {"", "12", "", ""})
                RegisterProgram::enter(QString::fromLatin1(rest));
        }
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(p.checks("SELECT Verwendungszweck, Betrag FROM Scheck WHERE Schecknummer = 10"),
                 QStringList{stored + QStringLiteral("|12")});
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert); // on the next new check
    }
};

QTEST_MAIN(TestTypingFlows)
#include "tst_typing_flows.moc"
