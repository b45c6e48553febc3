// SPDX-License-Identifier: GPL-3.0-or-later
// The search in the register as a user works it: the whole program on a
// checkbook of six checks, Strg+F and the words typed key by key, Escape,
// booking, deleting and typing a check while a search is on, the check list
// printed from a filtered register, and another checkbook opened; what the
// register, the status bar and the sums show, and what lands in SCHECK.DB.
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "dates/regional.h"
#include "printing/checkfields.h"
#include "printing/checklistproject.h"
#include "printing/druckerausgabe.h"
#include "register/buchen.h"
#include "register/entryrow.h"
#include "register/registersearch.h"
#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"
#include "reportui/previewwindow.h"
#include "shell/hauptfenster.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "tables/rowfilter.h"

#include "support/germandates.h"
#include "support/pdftext.h"
#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace testsupport;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << text(t);
    return list;
}

// The first line of a page's text, whatever ends it.
QString firstLine(const QString &pageText)
{
    return pageText.section(QRegularExpression(QStringLiteral("\\R")), 0, 0);
}

// The program on six checks, five of them open (1.594,30 € in all).
struct Program : WholeProgram {
    Program()
    {
        seed({text("'2025-12-30', 11, 'Miete Januar', 'Nein', 500, 1"),
              text("'2026-01-05', 12, 'Strom', 'Nein', 50.5, 1"),
              text("'2026-01-30', 13, 'Miete Februar', 'Nein', 500.5, 1"),
              text("'2026-02-15', 14, 'Müller Malerei', 'Ja', 1234.5, 1"),
              text("'2026-03-01', 15, 'Miete März', 'Nein', 510, 1"),
              text("'2026-03-10', 16, 'Wasser', 'Nein', 33.3, 1")});
        cancelQuestionAnswer = MessageBoxAnswer::Nein;
    }

    TRegisterSearch &search() { return *program->Search; }
    TEntryRow &row() { return *program->EntryRow; }
    static QWidget *focus() { return QApplication::focusWidget(); }

    // Strg+F from wherever the focus is, then the text key by key: each key
    // searches for what the field holds by then.
    void find(const QString &typed)
    {
        QTest::keyClick(focus(), Qt::Key_F, Qt::ControlModifier);
        runQueuedWork(2);
        QCOMPARE(focus(), static_cast<QWidget *>(&search()));
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            QTest::keyClick(focus(), typed.at(n - 1).toLatin1());
            runQueuedWork(2);
            QCOMPARE(data().Tbl_Scheck.Filter().words, SearchWords(typed.left(n)));
        }
    }

    // The purposes of the rows the register shows, a check being typed
    // included.
    QStringList shown()
    {
        QStringList purposes;
        TDBGridModel *model = program->DBGrid1->GridModel();
        for (int r = 0; r < model->rowCount(); ++r)
            purposes << model->index(r, 2).data().toString();
        return purposes;
    }
    QString current() { return data().Tbl_ScheckVerwendungszweck->AsString(); }

    // The count in the status bar and the sum beside the open balance, or
    // "-" for what is hidden.
    QString count() { return search().ShownCount->isVisible() ? search().ShownCount->text() : QStringLiteral("-"); }
    QString sum()
    {
        if (!search().ShownSum->isVisible())
            return QStringLiteral("-");
        [&] { QVERIFY(search().ShownSumCaption->isVisible()); }();
        return search().ShownSum->text();
    }
    QString balance() { return row().DBText1->text(); }

    // The row of the register showing purpose chosen with the keyboard.
    void choose(const QString &purpose)
    {
        QTest::keyClick(focus(), Qt::Key_F2);
        QCOMPARE(focus(), static_cast<QWidget *>(program->DBGrid1));
        const int at = static_cast<int>(shown().indexOf(purpose));
        QVERIFY2(at >= 0, qPrintable(purpose));
        while (data().Tbl_Scheck.RecNo() - 1 > at)
            QTest::keyClick(program->DBGrid1, Qt::Key_Up);
        while (data().Tbl_Scheck.RecNo() - 1 < at)
            QTest::keyClick(program->DBGrid1, Qt::Key_Down);
        QCOMPARE(current(), purpose);
    }

    // Types text into whatever has the focus, then Enter.
    static void enter(const QString &typed)
    {
        for (const QChar c : typed)
            QTest::keyClick(focus(), c.toLatin1());
        QTest::keyClick(focus(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // The check list previewed through the printing dialog: the preview's
    // text, and the number of checks the run sent.
    bool preview(QString &previewText, qint64 &sent, Where at = Where::current())
    {
        TDruckerausgabe &dialog = *program->Druckerausgabe;
        const QString pdf = TReportLib::PreviewPdfPath(CheckListProjectPath(programDirectory), programDirectory + u'/');
        ModalAnswerer answerer(
            [&](QWidget *modal) {
                if (qobject_cast<reportlib::TPreviewWindow *>(modal))
                    previewText = pdfText(pdf);
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->accept();
            },
            at);
        answerer.skip = &dialog;
        const bool ran = inModal(
            dialog, [this] { main().Scheckbersichtdrucken1->trigger(); }, [&] { dialog.Button2->click(); },
            QStringLiteral("the printing dialog"), LeftOpen::Fail, at);
        sent = dialog.RecordsSent();
        return ran;
    }
};

} // namespace

class TestSearchFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetRegionalSettings(german()); }
    void init() { fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0))); }
    void cleanup() { SetClock({}); }

    void typingASearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("sum");
        QTest::newRow("two words") << text("miete 2026") << L({"Miete Februar", "Miete März"}) << text("1.010,50 €");
        QTest::newRow("an amount") << text("50,50") << L({"Strom"}) << text("50,50 €");
        QTest::newRow("an amount as shown") << text("1.234,5") << L({"Müller Malerei"}) << text("1.234,50 €");
        QTest::newRow("a month") << text("03.2026") << L({"Miete März", "Wasser"}) << text("543,30 €");
        QTest::newRow("umlauts and case") << text("MÜLLER") << L({"Müller Malerei"}) << text("1.234,50 €");
        QTest::newRow("a number") << text("13") << L({"Miete Februar"}) << text("500,50 €");
        QTest::newRow("nothing") << text("miete wasser") << QStringList() << text("0,00 €");
    }
    // Strg+F from the entry row, the words key by key: the register shows the
    // checks found, the status bar how many of all, beside the open balance
    // (still the whole checkbook's) their sum.
    void typingASearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(QString, sum);
        Program p;
        p.start();
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DateEdit1));
        QCOMPARE(p.count(), QStringLiteral("-"));
        QCOMPARE(p.sum(), QStringLiteral("-"));
        p.find(typed);
        QCOMPARE(p.search().text(), typed);
        QCOMPARE(p.shown(), found);
        QCOMPARE(p.count(), QStringLiteral("%1 von 6 Schecks").arg(found.size()));
        QCOMPARE(p.sum(), sum);
        QCOMPARE(p.balance(), text("1.594,30 €"));
        QCOMPARE(p.search().ShownSumCaption->text(), text("Summe der gezeigten Schecks:"));
        QVERIFY(p.boxes.isEmpty());
    }

    // Escape, or emptying the field, shows every check again on the check
    // that was current (also when the search found nothing at last); the
    // count and the sum go.
    void escapeShowsEveryCheck_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<QString>("more");
        QTest::newRow("Escape") << true << QString();
        QTest::newRow("emptied") << false << QString();
        QTest::newRow("Escape after nothing found") << true << text("x");
    }
    void escapeShowsEveryCheck()
    {
        QFETCH(bool, byEscape);
        QFETCH(QString, more);
        Program p;
        p.start();
        p.find(text("miete"));
        QCOMPARE(p.shown(), L({"Miete Januar", "Miete Februar", "Miete März"}));
        p.choose(text("Miete Februar"));
        if (!more.isEmpty()) {
            p.find(text("miete") + more);
            QCOMPARE(p.shown(), QStringList());
        }
        p.find(QString());
        if (byEscape) {
            QTest::keyClick(Program::focus(), Qt::Key_Escape);
            QCOMPARE(Program::focus(), static_cast<QWidget *>(p.program->DBGrid1));
        } else {
            QTest::keyClick(Program::focus(), Qt::Key_Backspace); // the text was selected
        }
        QCOMPARE(p.search().text(), QString());
        QCOMPARE(p.shown().size(), 6);
        QCOMPARE(p.current(), text("Miete Februar"));
        QCOMPARE(p.program->DBGrid1->currentIndex().row(), 2);
        QCOMPARE(p.count(), QStringLiteral("-"));
        QCOMPARE(p.sum(), QStringLiteral("-"));
    }

    // Booking and deleting in a filtered register act on the checks found:
    // the booked check stays shown, the deleted one goes from the file and
    // from the register, and the count, the sum and the open balance follow.
    void bookingAndDeletingWhileSearching()
    {
        Program p;
        p.deleteAnswer = true;
        p.start();
        p.find(text("miete"));
        p.choose(text("Miete März"));
        TBuchen &dialog = *p.program->Buchen;
        if (!inModal(
                dialog, [&] { QTest::keyClick(Program::focus(), Qt::Key_B, Qt::ControlModifier); },
                [&] {
                    dialog.DateEdit1->setText(text("20.03.2026"));
                    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
                },
                QStringLiteral("the booking dialog"), LeftOpen::Fail))
            return;
        QCOMPARE(p.checks(text("SELECT Gebucht, Buchdatum FROM Scheck WHERE Schecknummer = 15")),
                 L({"Ja|2026-03-20"}));
        QCOMPARE(p.shown(), L({"Miete Januar", "Miete Februar", "Miete März"}));
        QCOMPARE(p.balance(), text("1.084,30 €"));

        if (!activate(&p.main(), QStringLiteral("the main window")))
            return;
        p.choose(text("Miete Februar"));
        p.main().Schecklschen1->trigger();
        QCOMPARE(p.questions.size(), 1);
        QCOMPARE(p.checks(text("SELECT count(*) FROM Scheck WHERE Schecknummer = 13")), L({"0"}));
        QCOMPARE(p.shown(), L({"Miete Januar", "Miete März"}));
        QCOMPARE(p.current(), text("Miete März"));
        QCOMPARE(p.count(), text("2 von 5 Schecks"));
        QCOMPARE(p.sum(), text("1.010,00 €"));
        QCOMPARE(p.balance(), text("583,80 €"));
        QVERIFY(p.boxes.isEmpty());
    }

    // A check typed and saved while a search is on stays in the register,
    // found or not, until the search changes.
    void savedCheckStaysUntilTheSearchChanges()
    {
        Program p;
        p.start();
        p.find(text("miete"));
        QTest::keyClick(Program::focus(), Qt::Key_F5);
        p.row().DateEdit1->setFocus(Qt::OtherFocusReason);
        Program::enter(text("5.2.2026"));
        Program::enter(text("17"));
        Program::enter(text("Gas"));
        Program::enter(text("80"));
        Program::enter(QString());
        QCOMPARE(Program::focus(), static_cast<QWidget *>(p.row().DBLookupCombo1));
        Program::enter(QString());
        QCOMPARE(p.checks(text("SELECT Verwendungszweck, Betrag FROM Scheck WHERE Schecknummer = 17")),
                 L({"Gas|80"}));
        // Saved, and a new check appended after it for the next one.
        QCOMPARE(p.shown(), L({"Miete Januar", "Miete Februar", "Gas", "Miete März", ""}));
        QCOMPARE(p.count(), text("4 von 7 Schecks"));
        QCOMPARE(p.sum(), text("1.590,50 €"));
        // Read again ("Daten aktualisieren", which gives up the untouched
        // new check): still there.
        p.program->DBNavigator2->BtnClick(TNavigateBtn::nbRefresh);
        QCOMPARE(p.shown(), L({"Miete Januar", "Miete Februar", "Gas", "Miete März"}));
        QCOMPARE(p.count(), text("4 von 7 Schecks"));

        p.find(text("miete 2026"));
        QCOMPARE(p.shown(), L({"Miete Februar", "Miete März"}));
        QVERIFY(p.boxes.isEmpty());
    }

    // Printing a filtered register prints the checks it shows, and the
    // list's title line names the search (a layout without title gets one);
    // without a search, every check and the title alone.
    void printingWhatIsShown_data()
    {
        QTest::addColumn<bool>("defaultProject");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("plainTitle");
        QTest::newRow("the default check list") << true << text("Scheckliste – Suche: miete") << text("Scheckliste");
        QTest::newRow("no project: the library's layout") << false << text("Suche: miete") << QString();
    }
    void printingWhatIsShown()
    {
        QFETCH(bool, defaultProject);
        QFETCH(QString, title);
        QFETCH(QString, plainTitle);
        Program p;
        if (defaultProject)
            QVERIFY(reportlib::SaveListProject(DefaultCheckListProject(), CheckListProjectPath(p.programDirectory)));
        p.start();
        p.find(text("miete"));
        QString previewText;
        qint64 sent = 0;
        if (!p.preview(previewText, sent))
            return;
        QCOMPARE(sent, 3);
        QCOMPARE(firstLine(previewText), title);
        for (const QString &purpose : L({"Miete Januar", "Miete Februar", "Miete März"}))
            QVERIFY2(previewText.contains(purpose), qPrintable(purpose));
        QVERIFY(!previewText.contains(text("Strom")));
        // The register still shows the search after the run.
        QCOMPARE(p.shown(), L({"Miete Januar", "Miete Februar", "Miete März"}));

        if (!activate(&p.main(), QStringLiteral("the main window")))
            return;
        p.find(QString());
        QTest::keyClick(Program::focus(), Qt::Key_Escape);
        if (!p.preview(previewText, sent))
            return;
        QCOMPARE(sent, 6);
        if (!plainTitle.isEmpty())
            QCOMPARE(firstLine(previewText), plainTitle);
        QVERIFY(!previewText.contains(text("Suche")));
        QVERIFY(previewText.contains(text("Strom")));
        QVERIFY(p.boxes.isEmpty());
    }

    // Another checkbook opens showing all its checks; a check being typed
    // there is not saved on the way.
    void anotherCheckbookOpensUnfiltered()
    {
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("anderes"));
        makeCheckbook(other, {text("Scheck")},
                      {text("'2026-01-01', 1, 'Miete', 'Nein', 1, 1"), text("'2026-01-02', 2, 'Pacht', 'Nein', 2, 1")});
        p.start();
        p.find(text("strom"));
        p.choose(text("Strom"));
        p.row().DBEdit2->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(p.row().DBEdit2, QStringLiteral("x"));
        p.program->OpenCheckbook(other);
        QCOMPARE(p.search().text(), QString());
        QCOMPARE(p.shown(), L({"Miete", "Pacht"}));
        QCOMPARE(p.count(), QStringLiteral("-"));
        QCOMPARE(p.checks(text("SELECT count(*) FROM Scheck WHERE Verwendungszweck = 'Strom'")), L({"1"}));
    }
};

QTEST_MAIN(TestSearchFlows)
#include "tst_search_flows.moc"
