// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the check list as a user does it: the whole program on a small
// checkbook, the printing dialog's buttons clicked, the report library's own
// dialogs answered as they come up, and what reached the preview or the
// printer read back as text.
#include "printing/checkfields.h"
#include "printing/checklistproject.h"
#include "printing/druckerausgabe.h"
#include "register/entryrow.h"
#include "boundwidgets/dbedit.h"
#include "reportlib/previewwindow.h"
#include "reportlib/reportdialogs.h"
#include "reportlib/reportlib.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/pdftext.h"
#include "support/privatecups.h"
#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// What a modal window of the report library gets from the test.
enum class Answer { Accept, Reject, Leave };

// Answers the modal windows of the report library as they come up, each
// once it is active: answer looks at the window and tells what to do with
// it. The class names of the windows answered land in seen, in order.
struct ModalDriver {
    explicit ModalDriver(std::function<Answer(QWidget *)> answer, Where at = Where::current())
        : answerer(
              [this, answer = std::move(answer)](QWidget *modal) {
                  auto *dialog = qobject_cast<QDialog *>(modal);
                  if (!dialog)
                      return;
                  seen << QString::fromLatin1(modal->metaObject()->className());
                  switch (answer(modal)) {
                  case Answer::Accept: dialog->accept(); break;
                  case Answer::Reject: dialog->reject(); break;
                  case Answer::Leave: break;
                  }
              },
              at)
    {
    }

    QStringList seen;
    ModalAnswerer answerer;
};

// The program on a fresh default checkbook that is also its program
// directory.
struct Program : WholeProgram {
    // count checks numbered from 1, purposes "Zweck n", amounts n,50.
    void seedMany(int count)
    {
        QStringList rows;
        for (int n = 1; n <= count; ++n)
            rows << QStringLiteral("'2026-01-%1', %2, 'Zweck %2', 'Nein', %2.5, 1")
                        .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
                        .arg(n);
        seed(rows);
    }

    TDruckerausgabe &dialog() { return *program->Druckerausgabe; }

    // Opens the printing dialog from the menu and, once it is active, runs
    // inside, which must close it; every other modal window on the way goes
    // to answer once it is active. False when something had to be reported.
    bool runPrintingDialog(const std::function<void(TDruckerausgabe &)> &inside,
                           const std::function<Answer(QWidget *)> &answer, QStringList *seen = nullptr,
                           Where at = Where::current())
    {
        ModalDriver driver(answer, at);
        driver.answerer.skip = &dialog();
        const bool ran = inModal(
            dialog(), [this] { main().Scheckbersichtdrucken1->trigger(); }, [&] { inside(dialog()); },
            QStringLiteral("the printing dialog"), LeftOpen::Fail, at);
        if (seen)
            *seen = driver.seen;
        return ran;
    }
};

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// The size of a PDF's first page in points, "w x h", as pdfinfo tells it.
bool readPageSize(const QString &pdf, QString &size)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(10000))
        return false;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    if (!m.hasMatch())
        return false;
    size = QString::number(qRound(m.captured(1).toDouble())) + QStringLiteral(" x ")
        + QString::number(qRound(m.captured(2).toDouble()));
    return true;
}

} // namespace

// The queue of the private scheduler the printing tests print to.
const QString Queue = QStringLiteral("scheckliste");

class TestPrinting : public QObject {
    Q_OBJECT

    PrivateCups m_cups;
    QString m_cupsProblem;

    // The text of what the queue's printer got, page by page in order.
    QString printedText()
    {
        QString why;
        if (!m_cups.waitForJob(20000, &why)) {
            qWarning("%s", qPrintable(why));
            return QString();
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.output(), QStringLiteral("-")});
        text.waitForFinished(10000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(german());
        // Before the first printer query of the process.
        m_cupsProblem = PrivateCups::unavailableReason();
        if (m_cupsProblem.isEmpty() && !m_cups.start(Queue, &m_cupsProblem))
            QFAIL(qPrintable(QStringLiteral("private CUPS scheduler: ") + m_cupsProblem));
    }
    void cleanupTestCase() { m_cups.stop(); }
    void init()
    {
        fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        TReportLib::ClearDefinedFields();
    }
    void cleanup()
    {
        SetClock({});
        TReportLib::SetDesignLayoutHook({});
    }

    // The seven fields of one check, in their order, by the rules of each.
    void checkFields_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("fields");
        const QString art = QStringLiteral("'1996-12-28', 4711, 'Miete', 'Ja', %1, %2, '1997-01-02'");
        QTest::newRow("a whole check") << art.arg(QStringLiteral("1234.5"), QStringLiteral("1"))
                                       << L({"4711", "28.12.1996", "Miete", "Ja", "1234,5", "Scheck",
                                                      "02.01.1997"});
        QTest::newRow("type 0 counts as type 1") << art.arg(QStringLiteral("12"), QStringLiteral("0"))
                                                 << L({"4711", "28.12.1996", "Miete", "Ja", "12",
                                                                "Scheck", "02.01.1997"});
        QTest::newRow("negative type counts as type 1") << art.arg(QStringLiteral("-7.25"), QStringLiteral("-3"))
                                                        << L({"4711", "28.12.1996", "Miete", "Ja", "-7,25",
                                                                       "Scheck", "02.01.1997"});
        QTest::newRow("empty type counts as type 1") << art.arg(QStringLiteral("0.1"), QStringLiteral("NULL"))
                                                     << L({"4711", "28.12.1996", "Miete", "Ja", "0,1",
                                                                    "Scheck", "02.01.1997"});
        QTest::newRow("type without record") << art.arg(QStringLiteral("1"), QStringLiteral("99"))
                                             << L({"4711", "28.12.1996", "Miete", "Ja", "1", "unbekannt",
                                                            "02.01.1997"});
        QTest::newRow("empty fields give empty texts")
            << QStringLiteral("NULL, 5, NULL, 'Nein', NULL, 1, NULL")
            << L({"5", "", "", "Nein", "", "Scheck", ""});
    }
    void checkFields()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, fields);
        Program p;
        p.seed({row}, CheckColumnsWithBooking);
        p.start();
        TTable &checks = p.data().Tbl_Scheck;
        checks.Cancel();
        checks.First();
        DefineCheckFields(*p.program->ReportLib1, *p.program->Book);
        const QList<TReportField> defined = TReportLib::DefinedFields();
        QStringList names, contents;
        for (const TReportField &field : defined) {
            names << field.name;
            contents << field.contents;
            QCOMPARE(field.type, reportlib::FieldText);
        }
        QCOMPARE(names, (L({"Schecknummer", "Ausstelldatum", "Verwendungszweck", "Gebucht", "Betrag",
                                     "Scheckart", "Buchdatum"})));
        QCOMPARE(contents, fields);
    }

    void fileNames()
    {
        QCOMPARE(CheckListProjectPath(QStringLiteral("/opt/talvero")), QStringLiteral("/opt/talvero/SCHECK.lst"));
        QCOMPARE(CheckListPreviewDirectory(QStringLiteral("/opt/talvero")), QStringLiteral("/opt/talvero/"));
        QCOMPARE(CheckListProjectPath(QStringLiteral("/")), QStringLiteral("/SCHECK.lst"));
        QCOMPARE(CheckListPreviewDirectory(QStringLiteral("/")), QStringLiteral("/"));
    }

    void dialogLayout()
    {
        Program p;
        p.start();
        TDruckerausgabe &d = p.dialog();
        QCOMPARE(d.windowTitle(), QStringLiteral("Druckerausgabe"));
        QCOMPARE(d.Button1->text(), QStringLiteral("&Drucken"));
        QCOMPARE(d.Button2->text(), QStringLiteral("Druck&vorschau"));
        QCOMPARE(d.BitBtn2->text(), QStringLiteral("Abbruch"));
        QCOMPARE(d.Button3->text(), QStringLiteral("Druck&ereinrichten"));
        QCOMPARE(d.Button3->parentWidget(), static_cast<QWidget *>(d.Panel1));
        QCOMPARE(d.Panel2->parentWidget(), static_cast<QWidget *>(d.Panel1));
        QCOMPARE(d.Button1->geometry(), QRect(35, 25, 246, 33));
        QCOMPARE(d.Button3->geometry(), QRect(25, 120, 246, 28));
        // Tab order: Drucken, Druckvorschau, Abbruch, Druckereinrichten.
        const auto nextTabStop = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QCOMPARE(nextTabStop(d.Button1), static_cast<QWidget *>(d.Button2));
        QCOMPARE(nextTabStop(d.Button2), static_cast<QWidget *>(d.BitBtn2));
        QCOMPARE(nextTabStop(d.BitBtn2), static_cast<QWidget *>(d.Button3));
        QCOMPARE(nextTabStop(d.Button3), static_cast<QWidget *>(d.Button1));
        // Both report components have a job from the start.
        QVERIFY(d.ReportLib1->hJob() >= 0);
        QVERIFY(p.program->ReportLib1->hJob() >= 0);
    }

    // The preview of every check in the register's order: the preview window
    // opens on the preview file, which is gone once it closes; the dialog
    // closes; the last check is current.
    void previewShowsEveryCheckInOrder_data()
    {
        QTest::addColumn<bool>("byNumber");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("by date") << false << L({"Miete", "Strom", "Wasser"});
        QTest::newRow("by number") << true << L({"Wasser", "Miete", "Strom"});
    }
    void previewShowsEveryCheckInOrder()
    {
        QFETCH(bool, byNumber);
        QFETCH(QStringList, order);
        Program p;
        p.seed({QStringLiteral("'2026-01-05', 20, 'Miete', 'Nein', 500, 1, NULL"),
                QStringLiteral("'2026-02-05', 30, 'Strom', 'Ja', 60.5, 1, '2026-02-10'"),
                QStringLiteral("'2026-03-05', 10, 'Wasser', 'Nein', 25, 99, NULL")},
               CheckColumnsWithBooking);
        p.start();
        if (byNumber) {
            // The untouched new check goes first, then the order changes.
            p.data().Tbl_Scheck.Cancel();
            p.program->Hauptfenster->nachSchecknummer1->trigger();
        }
        QString previewText;
        bool previewFileWhileOpen = false;
        QStringList seen;
        const QString pdf = TReportLib::PreviewPdfPath(CheckListProjectPath(p.dir.path()), p.dir.path() + u'/');
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); },
                                    [&](QWidget *w) {
                                        if (qobject_cast<reportlib::TPreviewWindow *>(w)) {
                                            previewFileWhileOpen = QFile::exists(pdf);
                                            previewText = pdfText(pdf);
                                        }
                                        return Answer::Accept;
                                    },
                                    &seen))
            return;
        QVERIFY(seen.contains(QStringLiteral("reportlib::TPreviewWindow")));
        QVERIFY(previewFileWhileOpen);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!p.dialog().isVisible());
        qsizetype at = -1;
        for (const QString &purpose : order) {
            const qsizetype next = previewText.indexOf(purpose);
            QVERIFY2(next > at, qPrintable(purpose + QStringLiteral(" out of order in: ") + previewText));
            at = next;
        }
        QVERIFY(previewText.contains(QStringLiteral("unbekannt")));
        QCOMPARE(p.dialog().RecordsSent(), 3);
        // The walk stopped at the end: the last check in the order is current.
        QVERIFY(p.data().Tbl_Scheck.Eof());
        QCOMPARE(p.data().Tbl_ScheckVerwendungszweck->AsString(), order.last());
        QVERIFY(p.boxes.isEmpty());
    }

    // A check typed in the entry row and not saved is not lost to the
    // reopening of the run: "&Ja" saves it and it is printed, "&Nein" drops
    // it, "Abbrechen" keeps the dialog open and prints nothing.
    void typedCheckBeforeARun_data()
    {
        QTest::addColumn<MessageBoxAnswer>("answer");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("inPreview");
        QTest::newRow("Ja") << MessageBoxAnswer::Ja << true << true;
        QTest::newRow("Nein") << MessageBoxAnswer::Nein << true << false;
        QTest::newRow("Abbrechen") << MessageBoxAnswer::Abbrechen << false << false;
    }
    void typedCheckBeforeARun()
    {
        QFETCH(MessageBoxAnswer, answer);
        QFETCH(bool, printed);
        QFETCH(bool, inPreview);
        Program p;
        p.answerQuestions(answer);
        p.start();
        TEntryRow &row = *p.program->EntryRow;
        row.DBEdit1->setFocus();
        QTest::keyClicks(row.DBEdit1, QStringLiteral("77"));
        row.DBEdit2->setFocus();
        QTest::keyClicks(row.DBEdit2, QStringLiteral("Neu getippt"));
        QString text;
        bool openAfterClick = false;
        if (!p.runPrintingDialog(
            [&](TDruckerausgabe &d) {
                d.Button2->click();
                openAfterClick = d.isVisible();
                if (openAfterClick)
                    d.BitBtn2->click();
            },
            [&](QWidget *w) {
                if (qobject_cast<reportlib::TPreviewWindow *>(w))
                    text = pdfText(TReportLib::PreviewPdfPath(CheckListProjectPath(p.dir.path()), p.dir.path() + u'/'));
                return Answer::Accept;
            }))
            return;
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.front().text,
                 QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?"));
        QCOMPARE(openAfterClick, !printed);
        QCOMPARE(text.contains(QStringLiteral("Neu getippt")), inPreview);
        QCOMPARE(rawRows(p.checkFile(), QStringLiteral("SELECT COUNT(*) FROM Scheck")),
                 QStringList{QString::number(inPreview ? 1 : 0)});
        if (!printed)
            QCOMPARE(row.DBEdit2->text(), QStringLiteral("Neu getippt"));
    }

    // A check being typed is dropped by the reopening, and an empty
    // checkbook still gives a preview.
    void emptyCheckbookPreviews()
    {
        Program p;
        p.start();
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QStringList seen;
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); },
                                    [](QWidget *) { return Answer::Accept; }, &seen))
            return;
        QVERIFY(seen.contains(QStringLiteral("reportlib::TPreviewWindow")));
        QCOMPARE(p.dialog().RecordsSent(), 0);
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsBrowse);
        QCOMPARE(rawRows(p.checkFile(), QStringLiteral("SELECT COUNT(*) FROM Scheck")), L({"0"}));
    }

    // Many checks break pages: the records count each check once, the
    // breaks count the pages after the first, and the preview has them all.
    void pageBreaksResendTheRecord()
    {
        Program p;
        p.seedMany(150);
        p.start();
        QStringList texts;
        p.dialog().OnProgressText = [&texts](const QString &text) { texts << text; };
        QString previewText;
        int pages = 0;
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); }, [&](QWidget *w) {
            if (auto *preview = qobject_cast<reportlib::TPreviewWindow *>(w)) {
                pages = preview->pageCount();
                previewText = pdfText(preview->document() ? TReportLib::PreviewPdfPath(
                                                                CheckListProjectPath(p.dir.path()), p.dir.path() + u'/')
                                                          : QString());
            }
            return Answer::Accept;
        }))
            return;
        QVERIFY(pages >= 2);
        QCOMPARE(p.dialog().RecordsSent(), 150);
        // At the first break the text counts the break, not the page, and
        // the record that did not fit is counted once, after its resend.
        const qsizetype breakAt = texts.indexOf(QStringLiteral("nächste Seite: 1"));
        QVERIFY(breakAt > 0);
        const int onFirstPage = texts.at(breakAt - 1).section(u'.', 0, 0).toInt();
        QVERIFY(onFirstPage > 10);
        QCOMPARE(texts.at(breakAt - 1), QStringLiteral("%1. Datensatz").arg(onFirstPage));
        QCOMPARE(texts.at(breakAt + 1), QStringLiteral("%1. Datensatz").arg(onFirstPage + 1));
        QCOMPARE(texts.size(), 150 + pages - 1);
        QCOMPARE(texts.last(), QStringLiteral("150. Datensatz"));
        QCOMPARE(p.dialog().PageBreaks(), pages - 1);
        for (int n : {1, 75, 150})
            QVERIFY2(previewText.contains(QStringLiteral("Zweck %1").arg(n)), qPrintable(QString::number(n)));
    }

    // "Abbrechen" in the print options ends the run: no preview, the dialog
    // closes, and the next run works.
    void cancelInPrintOptions()
    {
        Program p;
        p.seedMany(3);
        p.start();
        QStringList seen;
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); },
                                    [](QWidget *w) {
                                        return qobject_cast<reportlib::TPrintOptionsDialog *>(w) ? Answer::Reject
                                                                                                : Answer::Accept;
                                    },
                                    &seen))
            return;
        QCOMPARE(seen, L({"reportlib::TPrintOptionsDialog"}));
        QVERIFY(!p.dialog().isVisible());
        QCOMPARE(p.dialog().RecordsSent(), 0);
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); },
                                    [](QWidget *) { return Answer::Accept; }, &seen))
            return;
        QVERIFY(seen.contains(QStringLiteral("reportlib::TPreviewWindow")));
        QCOMPARE(p.dialog().RecordsSent(), 3);
    }

    // "Abbrechen" in the progress box stops the walk; the preview is not
    // shown and its files are not left behind.
    void abortInProgressBox()
    {
        Program p;
        p.seedMany(300);
        p.start();
        QStringList seen;
        bool clicked = false;
        TReportLib &lib = *p.dialog().ReportLib1;
        // The user clicks "Abbrechen" while the first record is being sent.
        p.dialog().OnProgressText = [&](const QString &) {
            QWidget *box = lib.ProgressBox(lib.hJob());
            auto *abort = box ? box->findChild<QPushButton *>(QStringLiteral("abbrechen")) : nullptr;
            if (abort && !clicked) {
                clicked = true;
                abort->click();
            }
        };
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); },
                                    [](QWidget *) { return Answer::Accept; }, &seen))
            return;
        QVERIFY(clicked);
        QVERIFY(!seen.contains(QStringLiteral("reportlib::TPreviewWindow")));
        // The record that met the abort is counted, then the walk ends.
        QCOMPARE(p.dialog().RecordsSent(), 2);
        QVERIFY(!p.dialog().isVisible());
        QVERIFY(!QFile::exists(TReportLib::PreviewPdfPath(CheckListProjectPath(p.dir.path()), p.dir.path() + u'/')));
    }

    // The printer setup keeps the dialog open; "Abbruch" closes it without a
    // run; its project file is the one printing reads.
    void printerSetupAndAbbruch()
    {
        Program p;
        p.start();
        bool stillOpen = false;
        QStringList seen;
        if (!p.runPrintingDialog(
            [&](TDruckerausgabe &d) {
                d.Button3->click();
                stillOpen = d.isVisible();
                d.BitBtn2->click();
            },
            [](QWidget *) { return Answer::Accept; }, &seen))
            return;
        QCOMPARE(seen, L({"reportlib::TPrinterSetupDialog"}));
        QVERIFY(stillOpen);
        QVERIFY(!p.dialog().isVisible());
        QCOMPARE(p.dialog().RecordsSent(), 0);
        QVERIFY(QFile::exists(CheckListProjectPath(p.dir.path())));
    }

    // Strg+A opens the designer on the check list with the current check's
    // fields, without reopening the check table.
    void designerGetsCurrentCheck()
    {
        Program p;
        p.seed({QStringLiteral("'2026-01-05', 20, 'Miete', 'Nein', 500, 1, NULL"),
                QStringLiteral("'2026-02-05', 30, 'Strom', 'Ja', 60.5, 1, '2026-02-10'")},
               CheckColumnsWithBooking);
        p.start();
        TTable &checks = p.data().Tbl_Scheck;
        checks.Cancel();
        checks.First();
        QString title, project;
        QStringList contents;
        TReportLib::SetDesignLayoutHook([&](TReportLib &, qint16, QWidget *, const QString &t, const QString &file) {
            title = t;
            project = file;
            for (const TReportField &field : TReportLib::DefinedFields())
                contents << field.contents;
            return qint16(0);
        });
        p.program->Hauptfenster->Ausdruckanpassen1->trigger();
        QCOMPARE(title, QStringLiteral("Schecklisten entwurf"));
        QCOMPARE(project, CheckListProjectPath(p.dir.path()));
        QCOMPARE(contents, (L({"20", "05.01.2026", "Miete", "Nein", "500", "Scheck", ""})));
        QCOMPARE(checks.State(), TDataSetState::dsBrowse);
        QCOMPARE(checks.RecNo(), 1);
    }

    // Strg+A opens the list designer itself, captioned as the command says,
    // on the program directory's project.
    void designerWindowOpens()
    {
        Program p;
        p.start();
        QString title;
        QString windowClass;
        {
            ModalDriver driver([&](QWidget *w) {
                title = w->windowTitle();
                windowClass = QString::fromLatin1(w->metaObject()->className());
                return Answer::Reject;
            });
            QTest::keyClick(p.program->Hauptfenster.get(), Qt::Key_A, Qt::ControlModifier);
        }
        QCOMPARE(title, QStringLiteral("Schecklisten entwurf"));
        QVERIFY2(windowClass.contains(QStringLiteral("Designer")), qPrintable(windowClass));
        QVERIFY(p.boxes.isEmpty());
    }

    // On the register's new empty check the designer gets empty texts and
    // the type name of type 1.
    void designerOnEmptyCheck()
    {
        Program p;
        p.start();
        QStringList contents;
        TReportLib::SetDesignLayoutHook([&](TReportLib &, qint16, QWidget *, const QString &, const QString &) {
            for (const TReportField &field : TReportLib::DefinedFields())
                contents << field.contents;
            return qint16(0);
        });
        p.program->Hauptfenster->Ausdruckanpassen1->trigger();
        QCOMPARE(contents, (L({"", "", "", "", "", "Scheck", ""})));
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
    }

    // Without a job for any language code, each report component says so in
    // a box captioned "Report Error", and the program does not go on.
    void reportErrorEndsProgram()
    {
        QList<qint16> tried;
        TReportLib::SetOpenJobHook([&tried](qint16 language) {
            tried << language;
            return qint16(-1);
        });
        QStringList boxes;
        TReportLib::SetReportErrorHook([&boxes](QWidget *, const QString &caption, const QString &text) {
            boxes << caption + u'|' + text;
        });
        const auto restore = qScopeGuard([] {
            TReportLib::SetOpenJobHook({});
            TReportLib::SetReportErrorHook({});
        });
        Program p;
        p.program = std::make_unique<TalveroProgram>();
        QCOMPARE(boxes, QStringList(2, QStringLiteral("Report Error|Can't find the report library's default language file.")));
        const QList<qint16> everyCode{0, 1, 2, 3, 4, 5, 6, 7, 8};
        QCOMPARE(tried, everyCode + everyCode);
        QVERIFY(!p.program->HasReportJobs());

        TReportLib::SetOpenJobHook({});
        Program ok;
        ok.program = std::make_unique<TalveroProgram>();
        QVERIFY(ok.program->HasReportJobs());
    }

    // The check list as the build ships it prints its title, the column
    // titles, every check, the page numbers and the sum at the end.
    void defaultProjectPrintsTheList()
    {
        Program p;
        p.seed({QStringLiteral("'2026-01-05', 20, 'Miete', 'Nein', 500, 1, NULL"),
                QStringLiteral("'2026-02-05', 30, 'Strom', 'Ja', 60.5, 2, '2026-02-10'"),
                QStringLiteral("'2026-03-05', 10, 'Wasser', 'Nein', NULL, 1, NULL")},
               CheckColumnsWithBooking);
        QString message;
        QVERIFY2(reportlib::SaveListProject(DefaultCheckListProject(), CheckListProjectPath(p.dir.path()), &message),
                 qPrintable(message));
        p.start();
        QString text;
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button2->click(); }, [&](QWidget *w) {
            if (qobject_cast<reportlib::TPreviewWindow *>(w)) {
                text = pdfText(TReportLib::PreviewPdfPath(CheckListProjectPath(p.dir.path()), p.dir.path() + u'/'));
            }
            return Answer::Accept;
        }))
            return;
        QVERIFY(p.boxes.isEmpty());
        for (const char *expected : {"Scheckliste", "Verwendungszweck", "Betrag", "Miete", "500,00", "Strom", "60,50",
                                     "Barscheck", "10.02.2026", "Wasser", "Seite 1 von 1", "Summe: 560,50",
                                     "Anzahl der Schecks: 3", "Stand: 15.06.2026"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + u'\n' + text));
    }

    // "&Drucken" sends every check in the register's order to the printer
    // chosen in the print options; the printer setup, stored in the project
    // that printing reads, applies to the next print.
    void printsToQueueAndSetupApplies()
    {
        if (!m_cupsProblem.isEmpty())
            QSKIP(qPrintable(m_cupsProblem));
        Program p;
        p.seedMany(60);
        p.start();
        p.data().Tbl_Scheck.Cancel();
        p.program->Hauptfenster->nachSchecknummer1->trigger();
        QFile::remove(m_cups.output());
        QString chosenPrinter;
        if (!p.runPrintingDialog([](TDruckerausgabe &d) { d.Button1->click(); }, [&](QWidget *w) {
            if (auto *printer = w->findChild<QComboBox *>(QStringLiteral("drucker")))
                chosenPrinter = printer->currentData().toString();
            return Answer::Accept;
        }))
            return;
        QCOMPARE(chosenPrinter, Queue);
        QVERIFY(p.boxes.isEmpty());
        const QString printed = printedText();
        qsizetype at = -1;
        for (int n = 1; n <= 60; ++n) {
            const qsizetype next = printed.indexOf(QRegularExpression(QStringLiteral("\\bZweck %1\\b").arg(n)));
            QVERIFY2(next > at, qPrintable(QStringLiteral("Zweck %1 missing or out of order").arg(n)));
            at = next;
        }
        QString a4;
        QVERIFY(readPageSize(m_cups.output(), a4));
        QCOMPARE(a4, QStringLiteral("595 x 842"));

        // The printer setup: A5, then print again.
        QFile::remove(m_cups.output());
        if (!p.runPrintingDialog(
            [](TDruckerausgabe &d) {
                d.Button3->click();
                d.Button1->click();
            },
            [](QWidget *w) {
                if (auto *paper = w->findChild<QComboBox *>(QStringLiteral("papier"))) {
                    const int a5 = paper->findData(QStringLiteral("A5"));
                    if (a5 >= 0)
                        paper->setCurrentIndex(a5);
                    else
                        paper->setCurrentIndex(paper->findText(QStringLiteral("A5"), Qt::MatchStartsWith));
                }
                return Answer::Accept;
            }))
            return;
        const QString again = printedText();
        QVERIFY(again.contains(QStringLiteral("Zweck 60")));
        QString a5;
        QVERIFY(readPageSize(m_cups.output(), a5));
        QCOMPARE(a5, QStringLiteral("420 x 595"));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
