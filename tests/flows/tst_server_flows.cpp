// SPDX-License-Identifier: GPL-3.0-or-later
// A checkbook on a PostgreSQL server as a user works it: the whole program
// against a private server, connection texts typed into the chooser for
// "Neu" and "Öffnen", checks typed into the entry row, booked, deleted,
// summed, listed by type, printed to the preview and exported; two programs
// on one server checkbook; the server stopped during a save; a role that
// may only read; a server that asks for a password through the dialog; and
// the connection text kept across a restart.
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbnavigator.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "printing/checkfields.h"
#include "printing/checklistproject.h"
#include "printing/druckerausgabe.h"
#include "register/buchen.h"
#include "register/entryrow.h"
#include "reportui/previewwindow.h"
#include "reportlib/reportlib.h"
#include "reports/scheckart.h"
#include "reports/scheckliste.h"
#include "reports/tsummen.h"
#include "shell/buchauswahl.h"
#include "shell/hauptfenster.h"
#include "shell/kennwortdialog.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "tables/pgbackend.h"
#include "tables/serverlocation.h"

#include "support/files.h"
#include "support/reportwalk.h"
#include "support/germandates.h"
#include "support/privatepostgres.h"
#include "support/servercheckbook.h"
#include "support/wholeprogram.h"
#include "support/windows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// The whole program on its default checkbook (types Scheck, Barscheck and
// Verrechnungsscheck, no checks) in its program directory; connection
// texts typed into the chooser.
struct Program : WholeProgram {
    QString checkbook() { return main().appState().checkbookDirectory; }

    // A menu command that shows the chooser; typed goes into its field, then "OK".
    void choose(const char *item, const QString &typed, Where at = Where::current())
    {
        TBuchauswahl &chooser = *program->Buchauswahl;
        QAction *action = main().findChild<QAction *>(QString::fromLatin1(item));
        QVERIFY(action);
        (void)inModal(
            chooser, [action] { action->trigger(); },
            [&] {
                chooser.Edit1->setText(typed);
                QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton);
            },
            QStringLiteral("the chooser"), LeftOpen::Fail, at);
    }
    void open(const QString &typed, Where at = Where::current()) { choose("OpenItem", typed, at); }
    void create(const QString &typed, Where at = Where::current()) { choose("Neu1", typed, at); }

    // A check typed into the entry row of the main window, made active again
    // (the offscreen platform leaves the activation with a closed dialog).
    void typeInRow(const QString &date, const QString &number, const QString &purpose, const QString &amount,
                   bool save = true)
    {
        QVERIFY(activate(&main(), QStringLiteral("the main window")));
        QTRY_COMPARE(focus(), static_cast<QWidget *>(row().DateEdit1));
        typeCheck(date, number, purpose, amount, QString(), save);
    }

    // Ends the program as the user does; the first line of TALVERO.CFG.
    QString endAndReadSettings()
    {
        answerQuestions(MessageBoxAnswer::Ja);
        main().close();
        program.reset();
        return QString::fromUtf8(readFile(programDirectory + QStringLiteral("/TALVERO.CFG"))).section(u'\r', 0, 0);
    }
};

} // namespace

class TestServerFlows : public QObject {
    Q_OBJECT

    PrivatePostgres m_server;
    QTemporaryDir m_files;

    QString uri() const { return m_server.uri(); }
    QString rows(const QString &query) { return m_server.value(query); }
    QString checks()
    {
        return rows(QStringLiteral("SELECT string_agg(concat_ws('|', ausstelldatum, schecknummer, verwendungszweck, "
                                   "gebucht, betrag, scheck_art, buchdatum), E'\\n' ORDER BY schecknummer) FROM scheck"));
    }
    QString passfile(const QString &user, const QString &password)
    {
        const QString path = m_files.filePath(user + QStringLiteral(".pgpass"));
        writeFile(path, QStringLiteral("*:*:*:%1:%2\n").arg(user, password).toUtf8());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    // The server's checkbook anew: the types Scheck, Barscheck,
    // Verrechnungsscheck and the checks given as SQL value lists
    // (ausstelldatum, schecknummer, verwendungszweck, gebucht, betrag, scheck_art).
    void serverCheckbook(const QStringList &values = {})
    {
        makeServerCheckbook(uri());
        for (const QString &v : values)
            QVERIFY(m_server.sql(QStringLiteral("INSERT INTO scheck (ausstelldatum, schecknummer, verwendungszweck, "
                                                "gebucht, betrag, scheck_art) VALUES (%1)")
                                     .arg(v)));
    }

private slots:
    void initTestCase()
    {
        for (const QString &key : QProcessEnvironment::systemEnvironment().keys()) {
            if (key.startsWith(QStringLiteral("PG")))
                qunsetenv(key.toUtf8().constData());
        }
        qputenv("PGPASSFILE", QFile::encodeName(m_files.filePath(QStringLiteral("none"))));
        SetRegionalSettings(german());
        const QString reason = PrivatePostgres::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        PrivatePostgres::Options options;
        options.tcp = true;
        options.scram = true;
        QVERIFY2(m_server.start(&why, options), qPrintable(why));
        QString out;
        QVERIFY2(m_server.sql(QStringLiteral("CREATE ROLE writer LOGIN PASSWORD 'geheim';\n"
                                             "CREATE ROLE reader LOGIN PASSWORD 'lesen';\n"
                                             "CREATE DATABASE leer;\n"
                                             "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO "
                                             "reader;\n"
                                             "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, "
                                             "UPDATE, DELETE ON TABLES TO writer;\n"
                                             "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE ON SEQUENCES TO "
                                             "writer;\n"),
                              &out),
                 qPrintable(out));
    }
    void init()
    {
        fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        // A test that failed with the server stopped leaves it to the next.
        QString why;
        if (!m_server.running())
            QVERIFY2(m_server.restart(&why), qPrintable(why));
    }
    void cleanup()
    {
        SetClock({});
        ForgetServerPasswords();
    }

    // "Neu" and "Öffnen" with a connection text, the overwrite question,
    // the refusals, and the text kept in the settings file across a restart.
    void chooserAndSettings()
    {
        QVERIFY(m_server.sql(QStringLiteral("DROP TABLE IF EXISTS scheck, scheckar")));
        Program p;
        p.start();
        p.open(uri());
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("In der Datenbank %1 gibt es kein Scheckbuch. Legen Sie es "
                                                          "erst mit \"Neu\" an!")
                                               .arg(uri())});
        QCOMPARE(p.checkbook(), p.programDirectory);
        p.boxes.clear();

        // "Neu": the open checkbook's types, no checks, and the program works there.
        p.create(uri());
        QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxTexts().join(u'\n')));
        QCOMPARE(p.checkbook(), uri());
        QCOMPARE(rows(QStringLiteral("SELECT string_agg(scheck_art || ' ' || scheckart, '|' ORDER BY 1) FROM scheckar")),
                 QStringLiteral("1 Scheck|2 Barscheck|3 Verrechnungsscheck"));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("0"));
        QCOMPARE(p.gridRows(), QStringList{QStringLiteral(" ")});
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.main().focusWidget(), static_cast<QWidget *>(p.row().DateEdit1));
        p.typeInRow(QStringLiteral("1.3.2026"), QStringLiteral("1001"), QStringLiteral("Miete"), QStringLiteral("750"));
        QCOMPARE(checks(), QStringLiteral("2026-03-01|1001|Miete|Nein|750.00|1"));

        // The overwrite question: "Nein" keeps the checkbook, "Ja" empties it.
        p.answerQuestions(MessageBoxAnswer::Nein);
        p.create(uri());
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("Das Scheckbuch existiert bereits! Möchten Sie es überschreiben?")});
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("1"));
        p.boxes.clear();
        p.answerQuestions(MessageBoxAnswer::Ja);
        p.open(p.programDirectory);
        QCOMPARE(p.checkbook(), p.programDirectory);
        p.create(uri());
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("0"));
        QCOMPARE(p.checkbook(), uri());
        p.boxes.clear();

        // Texts the chooser refuses, with the open checkbook staying.
        p.open(QStringLiteral("postgresql://anna:geheim@localhost/scheckbuch"));
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY(p.boxes[0].text.contains(QStringLiteral("~/.pgpass")));
        QVERIFY(!p.boxes[0].text.contains(QStringLiteral("geheim")));
        p.boxes.clear();
        p.open(m_server.uri(QStringLiteral("leer")));
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY(p.boxes[0].text.startsWith(QStringLiteral("In der Datenbank postgresql://")));
        QCOMPARE(p.checkbook(), uri());

        // Kept as the checkbook line, opened at the next start.
        p.typeInRow(QStringLiteral("2.3.2026"), QStringLiteral("1002"), QStringLiteral("Strom"), QStringLiteral("61,5"));
        QCOMPARE(p.endAndReadSettings(), uri());
        p.boxes.clear();
        p.start();
        QCOMPARE(p.checkbook(), uri());
        QCOMPARE(p.gridRows(), (QStringList{QStringLiteral("1002 Strom"), QStringLiteral(" ")}));
        QCOMPARE(p.row().DBText1->text(), QStringLiteral("61,50 €"));
        QVERIFY(p.boxes.isEmpty());

        // A server that is gone at the start: its message, and the default checkbook.
        QVERIFY(p.endAndReadSettings() == uri());
        QString why;
        QVERIFY2(m_server.stop(&why), qPrintable(why));
        p.boxes.clear();
        p.start();
        QVERIFY2(m_server.restart(&why), qPrintable(why));
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY2(p.boxes[0].text.contains(m_server.socketDir()), qPrintable(p.boxes[0].text));
        QCOMPARE(p.checkbook(), p.programDirectory);
    }

    // The register, the booking, deleting, sums, the overview, the check
    // types, the printed list and the CSV export on a server checkbook.
    void registerAndEvaluations()
    {
        serverCheckbook({QStringLiteral("'2026-01-05', 20, 'Miete', 'Nein', 500, 1"),
                         QStringLiteral("'2026-02-05', 30, 'Strom', 'Ja', 60.5, 2"),
                         QStringLiteral("NULL, 10, 'ohne Datum', 'Nein', 25, 1")});
        Program p;
        p.start();
        p.open(uri());
        QCOMPARE(p.checkbook(), uri());
        // The title names the database, the status bar the whole connection.
        QCOMPARE(p.main().windowTitle(), QStringLiteral("Talvero 97 \u2013 scheckbuch"));
        QCOMPARE(p.main().StatusBarRight->text(), uri());
        // Empty values first, as on a directory.
        QCOMPARE(p.gridRows(), (QStringList{QStringLiteral("10 ohne Datum"), QStringLiteral("20 Miete"),
                                            QStringLiteral("30 Strom"), QStringLiteral(" ")}));
        QCOMPARE(p.row().DBText1->text(), QStringLiteral("525,00 €"));

        p.typeInRow(QStringLiteral("1.3.2026"), QStringLiteral("40"), QStringLiteral("Gas"), QStringLiteral("0,10"));
        QCOMPARE(p.row().DBText1->text(), QStringLiteral("525,10 €"));

        // Booking check 20 in the dialog.
        TTable &table = p.data().Tbl_Scheck;
        table.Cancel();
        table.First();
        table.Next();
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 20);
        TBuchen &booking = *p.program->Buchen;
        QVERIFY(execWith(
            booking,
            [&] {
                booking.DateEdit1->setText(QStringLiteral("20.06.2026"));
                QTest::mouseClick(booking.BitBtn1, Qt::LeftButton);
            },
            QStringLiteral("the booking dialog"), LeftOpen::Fail));
        QCOMPARE(rows(QStringLiteral("SELECT gebucht || ' ' || buchdatum FROM scheck WHERE schecknummer = 20")),
                 QStringLiteral("Ja 2026-06-20"));
        QCOMPARE(p.row().DBText1->text(), QStringLiteral("25,10 €"));

        // Deleting check 10 with the navigator.
        table.First();
        p.program->DBNavigator2->Button(TNavigateBtn::nbDelete)->click();
        QCOMPARE(rows(QStringLiteral("SELECT string_agg(schecknummer::text, ' ' ORDER BY schecknummer) FROM scheck")),
                 QStringLiteral("20 30 40"));

        // Sums and the overview by type.
        TTSummen &sums = *p.program->TSummen;
        QString total, open, paid;
        QVERIFY(execWith(
            sums,
            [&] {
                total = sums.DBText1->text();
                open = sums.DBText2->text();
                paid = sums.DBText3->text();
                sums.accept();
            },
            QStringLiteral("the sums dialog")));
        QCOMPARE(total, QStringLiteral("560,60 €"));
        QCOMPARE(open, QStringLiteral("0,10 €"));
        QCOMPARE(paid, QStringLiteral("560,50 €"));
        TScheckListe &overview = *p.program->ScheckListe;
        QString typeTotal;
        int typeChecks = 0;
        QVERIFY(execWith(
            overview,
            [&] {
                typeTotal = overview.DBText1->text();
                typeChecks = p.program->Book->ScheckListe.Query2.RecordCount();
                overview.accept();
            },
            QStringLiteral("the overview")));
        QCOMPARE(typeTotal, QStringLiteral("500,10 €"));
        QCOMPARE(typeChecks, 2);

        // A new check type through the dialog's table, with the dialog's rule
        // for deleting a type (made when first wanted).
        (void)p.program->ScheckArt.get();
        TTable &types = p.program->Book->ScheckArt.TBL_ScheckArt;
        types.Append();
        p.program->Book->ScheckArt.TBL_ScheckArtScheckart->SetAsString(QStringLiteral("Reisescheck"));
        types.Post();
        QCOMPARE(rows(QStringLiteral("SELECT scheck_art FROM scheckar WHERE scheckart = 'Reisescheck'")),
                 QStringLiteral("4"));
        // A type in use is not deleted (the in-use query runs on the server).
        QVERIFY(types.FindKey(2));
        p.boxes.clear();
        try {
            types.Delete();
        } catch (const EAbort &) {
        }
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("Datensatz ist in gebrauch und kann desshalb nicht gelöscht "
                                                          "werden!!")});
        QVERIFY(types.FindKey(4));
        types.Delete();
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheckar WHERE scheck_art = 4")), QStringLiteral("0"));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheckar WHERE scheck_art = 2")), QStringLiteral("1"));

        // The printed list in the preview: every check in the register's order.
        const QString pdf = TReportLib::PreviewPdfPath(CheckListProjectPath(p.programDirectory), p.programDirectory + u'/');
        QString previewText;
        TDruckerausgabe &printing = *p.program->Druckerausgabe;
        QStringList shown;
        {
            // The print options as they come, then the preview.
            ModalAnswerer answerer([&](QWidget *w) {
                shown << QString::fromLatin1(w->metaObject()->className());
                if (qobject_cast<reportlib::TPreviewWindow *>(w))
                    previewText = PdfText(pdf);
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->accept();
            });
            answerer.skip = &printing;
            QVERIFY(inModal(
                printing, [&] { p.main().Scheckbersichtdrucken1->trigger(); }, [&] { printing.Button2->click(); },
                QStringLiteral("the printing dialog")));
        }
        QVERIFY2(shown.contains(QStringLiteral("reportlib::TPreviewWindow")), qPrintable(shown.join(u' ')));
        QCOMPARE(printing.RecordsSent(), 3);
        QVERIFY2(previewText.indexOf(QStringLiteral("Miete")) < previewText.indexOf(QStringLiteral("Strom"))
                     && previewText.indexOf(QStringLiteral("Strom")) < previewText.indexOf(QStringLiteral("Gas")),
                 qPrintable(previewText));

        // The CSV export of the program.
        const QString csv = m_files.filePath(QStringLiteral("schecks.csv"));
        p.program->ChooseCsvFile = [&](const QString &suggested) {
            return suggested.startsWith(QDir::homePath()) ? csv : QString();
        };
        p.boxes.clear();
        p.main().findChild<QAction *>(QStringLiteral("CsvExportItem"))->trigger();
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("3 Schecks nach '%1' exportiert.").arg(csv)});
        const QString text = QString::fromUtf8(readFile(csv));
        QVERIFY2(text.contains(QStringLiteral("2026-01-05;20;Miete;Ja;500,00;Scheck;2026-06-20")), qPrintable(text));
    }

    // Two programs on one server checkbook: each sees the other's commits
    // within a second, and a stale save is refused with the message.
    void twoPrograms()
    {
        serverCheckbook({QStringLiteral("'2026-01-05', 1001, 'Miete', 'Nein', 500, 1"),
                         QStringLiteral("'2026-01-06', 1002, 'Strom', 'Nein', 50.5, 1")});
        Program a, b;
        a.start();
        a.open(uri());
        b.start();
        b.open(uri());
        a.main().activateWindow();
        // B adds a check: A's register shows it, the typed check in A stays.
        b.typeInRow(QStringLiteral("7.1.2026"), QStringLiteral("1003"), QStringLiteral("Wasser"), QStringLiteral("20"));
        a.data().Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("getippt"));
        QTRY_COMPARE_WITH_TIMEOUT(a.gridRows().size(), 4, 1000);
        QCOMPARE(a.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(a.data().Tbl_ScheckVerwendungszweck->AsString(), QStringLiteral("getippt"));
        QCOMPARE(a.row().DBText1->text(), QStringLiteral("570,50 €"));
        a.data().Tbl_Scheck.Cancel();

        // Both on 1002; B books it, A's stale change of the purpose is refused.
        a.data().Tbl_Scheck.First();
        a.data().Tbl_Scheck.Next();
        b.data().Tbl_Scheck.Cancel();
        b.data().Tbl_Scheck.First();
        b.data().Tbl_Scheck.Next();
        a.data().Tbl_Scheck.Edit();
        a.data().Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("Gas"));
        b.data().Tbl_Scheck.Edit();
        b.data().Tbl_ScheckGebucht->SetAsString(QStringLiteral("Ja"));
        b.data().Tbl_Scheck.Post();
        QString refused;
        try {
            a.data().Tbl_Scheck.Post();
        } catch (const Exception &e) {
            refused = e.message();
        }
        QCOMPARE(refused, QStringLiteral("Der Scheck wurde inzwischen in einem anderen Programm geändert oder gelöscht. "
                                         "Die Liste zeigt jetzt den gespeicherten Stand."));
        QCOMPARE(rows(QStringLiteral("SELECT verwendungszweck || ' ' || gebucht FROM scheck WHERE schecknummer = 1002")),
                 QStringLiteral("Strom Ja"));
        // What A typed stays over the fresh values; the second save applies it.
        QCOMPARE(a.data().Tbl_ScheckVerwendungszweck->AsString(), QStringLiteral("Gas"));
        QCOMPARE(a.data().Tbl_ScheckGebucht->AsString(), QStringLiteral("Ja"));
        a.data().Tbl_Scheck.Post();
        QCOMPARE(rows(QStringLiteral("SELECT verwendungszweck || ' ' || gebucht FROM scheck WHERE schecknummer = 1002")),
                 QStringLiteral("Gas Ja"));
    }

    // The server stopped while a check is saved: the message names the
    // server, the typed check stays in the entry row, nothing is stored;
    // after the restart the same Enter saves it.
    void serverStoppedDuringASave()
    {
        serverCheckbook({QStringLiteral("'2026-01-05', 1001, 'Miete', 'Nein', 500, 1")});
        Program p;
        p.start();
        p.open(uri());
        p.typeInRow(QStringLiteral("8.1.2026"), QStringLiteral("1002"), QStringLiteral("Strom"), QStringLiteral("50"), false);
        QString why;
        QVERIFY2(m_server.stop(&why), qPrintable(why));
        p.boxes.clear();
        WholeProgram::enter(QString());
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY2(p.boxes[0].text.contains(m_server.socketDir()), qPrintable(p.boxes[0].text));
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.data().Tbl_ScheckVerwendungszweck->AsString(), QStringLiteral("Strom"));
        QCOMPARE(p.data().Tbl_ScheckSchecknummer->AsInteger(), 1002);
        QVERIFY2(m_server.restart(&why), qPrintable(why));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("1"));
        p.boxes.clear();
        p.row().DBLookupCombo1->setFocus();
        WholeProgram::enter(QString());
        QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxTexts().join(u'\n')));
        QCOMPARE(rows(QStringLiteral("SELECT string_agg(schecknummer::text, ' ' ORDER BY schecknummer) FROM scheck")),
                 QStringLiteral("1001 1002"));
    }

    // A role that may only read: the register shows the checks, the first
    // save gets the message, nothing is stored, and the register takes no
    // more changes.
    void readOnlyRole()
    {
        serverCheckbook({QStringLiteral("'2026-01-05', 1001, 'Miete', 'Nein', 500, 1")});
        const QString text = m_server.uri(QStringLiteral("scheckbuch"), QStringLiteral("reader"),
                                          QStringLiteral("passfile=") + passfile(QStringLiteral("reader"),
                                                                                 QStringLiteral("lesen")));
        Program p;
        p.start();
        p.open(text);
        QCOMPARE(p.checkbook(), text);
        QCOMPARE(p.gridRows().first(), QStringLiteral("1001 Miete"));
        QCOMPARE(p.row().DBText1->text(), QStringLiteral("500,00 €"));
        p.boxes.clear();
        p.typeInRow(QStringLiteral("8.1.2026"), QStringLiteral("1002"), QStringLiteral("Strom"), QStringLiteral("50"));
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY2(p.boxes[0].text.contains(QStringLiteral("nur lesen")), qPrintable(p.boxes[0].text));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("1"));
        // From then on the register is read-only: nothing offers a change.
        QVERIFY(!p.data().Tbl_Scheck.CanModify());
        QVERIFY(!p.program->DBNavigator2->Button(TNavigateBtn::nbInsert)->isEnabled());
        QVERIFY(!p.program->DBNavigator2->Button(TNavigateBtn::nbDelete)->isEnabled());
        p.data().Tbl_Scheck.Cancel();
        QCOMPARE(p.gridRows(), QStringList{QStringLiteral("1001 Miete")});
    }

    // The server asks for a password: the dialog comes up, a wrong one
    // brings it back, the right one opens the checkbook; the settings file
    // keeps the text without it.
    void passwordDialog()
    {
        serverCheckbook({QStringLiteral("'2026-01-05', 1001, 'Miete', 'Nein', 500, 1")});
        const QString text = m_server.tcpUri(QStringLiteral("scheckbuch"), QStringLiteral("writer"));
        Program p;
        p.start();
        QStringList typed = {QStringLiteral("falsch"), QStringLiteral("geheim")};
        int asked = 0;
        ModalAnswerer answerer([&](QWidget *w) {
            auto *dialog = qobject_cast<TKennwortDialog *>(w);
            if (!dialog)
                return;
            ++asked;
            QTest::keyClicks(dialog->Edit1, typed.value(asked - 1));
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        answerer.skip = p.program->Buchauswahl;
        p.open(text);
        QCOMPARE(asked, 2);
        QCOMPARE(p.checkbook(), text);
        QCOMPARE(p.gridRows().first(), QStringLiteral("1001 Miete"));
        p.typeInRow(QStringLiteral("8.1.2026"), QStringLiteral("1002"), QStringLiteral("Strom"), QStringLiteral("50"));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM scheck")), QStringLiteral("2"));
        const QString settings = p.endAndReadSettings();
        QCOMPARE(settings, text);
        QVERIFY(!QString::fromUtf8(readFile(QDir(p.programDirectory).filePath(QStringLiteral("TALVERO.CFG")))).contains(QStringLiteral("geheim")));
    }
};

QTEST_MAIN(TestServerFlows)
#include "tst_server_flows.moc"
