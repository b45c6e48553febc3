// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an old Paradox checkbook in the running program: one question,
// the conversion with its report window, and the checks and types in the
// register afterwards; "Nein" leaves every file as it was. And the export
// of the checks as CSV from the "&Datei" menu.
#include "base/clock.h"
#include "dates/regional.h"
#include "legacy/paradoxcheckbook.h"
#include "shell/buchauswahl.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "shell/umwandlung.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "support/files.h"
#include "support/rawsqlite.h"
#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

const QDateTime Moment(QDate(2026, 12, 20), QTime(9, 5, 7));

// The program on the old checkbook (or the default one) in a temporary
// program directory, made but not shown.
struct Program : WholeProgram {
    explicit Program(bool old = true) : WholeProgram(old ? Files::Nothing : Files::DefaultCheckbook)
    {
        if (old)
            pxw::writeOldCheckbook(programDirectory);
        create();
    }
};

} // namespace

class TestUmwandlung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SetClock([] { return Moment; });
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    }

    void startConvertsAfterOneQuestion()
    {
        Program p;
        QString report;
        bool reportShown = false;
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *window = qobject_cast<TUmwandlungsbericht *>(modal);
            if (!window)
                return;
            reportShown = true;
            report = window->Bericht->toPlainText();
            window->accept();
        });
        p.start();
        QTRY_VERIFY_WITH_TIMEOUT(reportShown, WaitMs);

        const QString backup = p.dir.filePath(QStringLiteral("Paradox-Sicherung-2026-12-20-090507"));
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].kind, MessageBoxKind::Question);
        QCOMPARE(p.boxes[0].text, QStringLiteral("Das Scheckbuch in '%1' liegt im alten Paradox-Format vor. Soll es jetzt "
                                                 "umgewandelt werden? Die alten Dateien bleiben in '%2' erhalten.")
                                      .arg(p.dir.path(), backup));
        QVERIFY(report.contains(QStringLiteral("Sätze übernommen: 4")));
        QCOMPARE(QString::fromUtf8(testsupport::readFile(QDir(backup).filePath(QStringLiteral("Umwandlung.txt")))), report);

        // The register stands on the converted checks, with their types, and
        // on a new check ready for typing.
        HauptfensterData &data = p.program->Book->Hauptfenster;
        QVERIFY(data.Tbl_Scheck.Active());
        QCOMPARE(data.Tbl_Scheck.RecordCount(), 4);
        QCOMPARE(data.Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(data.Tbl_Scheck_Art.RecordCount(), 3);
        QCOMPARE(p.program->Book->ArtText(2), QStringLiteral("Überweisung"));
    }

    // "&Öffnen..." in the chooser takes the same step: one question, the
    // conversion, the report, then the old checks in the register.
    void chooserConvertsTheCheckbookItOpens()
    {
        Program p(false);
        p.start();
        QTemporaryDir old;
        QVERIFY(pxw::writeOldCheckbook(old.path()));
        bool reportShown = false;
        ModalAnswerer answerer([&](QWidget *modal) {
            if (auto *chooser = qobject_cast<TBuchauswahl *>(modal)) {
                chooser->Edit1->setText(old.path());
                chooser->BitBtn1Click();
            } else if (auto *window = qobject_cast<TUmwandlungsbericht *>(modal)) {
                reportShown = true;
                window->accept();
            }
        });
        p.main().OpenItem->trigger();
        QVERIFY(reportShown);
        QCOMPARE(p.boxes.size(), 1);
        QVERIFY(p.boxes[0].text.startsWith(QStringLiteral("Das Scheckbuch in '%1' liegt im alten Paradox-Format vor.").arg(old.path())));
        QCOMPARE(p.program->Hauptfenster->appState().checkbookDirectory, old.path());
        QCOMPARE(p.program->Book->Hauptfenster.Tbl_Scheck.RecordCount(), 4);
        QCOMPARE(p.program->Book->ArtText(2), QStringLiteral("Überweisung"));
    }

    // A checkbook whose other table file is damaged cannot be converted:
    // the error says so before any question, and the open checkbook stays.
    void damagedTableIsReportedBeforeTheQuestion()
    {
        Program p(false);
        p.start();
        QTemporaryDir old;
        QVERIFY(pxw::writeOldCheckbook(old.path()));
        const QString checks = QDir(old.path()).filePath(QStringLiteral("SCHECK.DB"));
        testsupport::writeFile(checks, pxw::oldChecks().left(3000));
        const auto before = pxw::snapshot(old.path());
        ModalAnswerer answerer([&](QWidget *modal) {
            if (auto *chooser = qobject_cast<TBuchauswahl *>(modal)) {
                chooser->Edit1->setText(old.path());
                chooser->BitBtn1Click();
            }
        });
        p.main().OpenItem->trigger();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes[0].text.startsWith(QStringLiteral("Die Datei '%1' ist beschädigt: ").arg(checks)),
                 qPrintable(p.boxes[0].text));
        QCOMPARE(p.program->Hauptfenster->appState().checkbookDirectory, p.programDirectory);
        QVERIFY(p.program->Book->Hauptfenster.Tbl_Scheck.Active());
        QCOMPARE(pxw::snapshot(old.path()), before);
    }

    void neinLeavesEveryFile()
    {
        Program p;
        p.questionAnswer = MessageBoxAnswer::Nein;
        const auto before = pxw::snapshot(p.dir.path());
        p.start();
        QTRY_COMPARE_WITH_TIMEOUT(p.boxes.size(), 2, WaitMs);
        QCOMPARE(p.boxes[0].kind, MessageBoxKind::Question);
        // As ever: the engine's message, nothing open.
        QCOMPARE(p.boxes[1].kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes[1].text.contains(QStringLiteral("keine SQLite-Datenbank")), qPrintable(p.boxes[1].text));
        QVERIFY(!p.program->Book->Hauptfenster.Tbl_Scheck.Active());
        QCOMPARE(pxw::snapshot(p.dir.path()), before);
    }

    // A conversion that fails says why in the error box; nothing is bound
    // and every file stays as it was.
    void failedConversionIsReported()
    {
        Program p;
        pxw::Options o;
        o.codePage = 852; // no table of ours: its umlauts cannot be read
        testsupport::writeFile(p.dir.filePath(QStringLiteral("SCHECK.DB")),
                               pxw::writeTable({{"Verwendungszweck", 0x01, 20}}, {{pxw::encAlpha("M\x84rz", 20)}}, o));
        const auto before = pxw::snapshot(p.dir.path());
        p.start();
        QTRY_COMPARE_WITH_TIMEOUT(p.boxes.size(), 2, WaitMs);
        QCOMPARE(p.boxes[1].kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes[1].text.startsWith(QStringLiteral("Die Umwandlung des Scheckbuchs in '%1' ist fehlgeschlagen.")
                                                .arg(p.dir.path())),
                 qPrintable(p.boxes[1].text));
        QVERIFY(p.boxes[1].text.contains(QStringLiteral("Codepage 852")));
        QVERIFY(!p.program->Book->Hauptfenster.Tbl_Scheck.Active());
        QCOMPARE(pxw::snapshot(p.dir.path()), before);
    }

    void csvExportFromTheMenu()
    {
        Program p(false);
        p.start();
        QString suggested;
        const QString file = p.dir.filePath(QStringLiteral("aus.csv"));
        p.program->ChooseCsvFile = [&](const QString &s) {
            suggested = s;
            return file;
        };
        p.program->Hauptfenster->CsvExportItem->trigger();
        QCOMPARE(suggested, p.dir.filePath(QStringLiteral("Schecks.csv")));
        QVERIFY(testsupport::readFile(file).startsWith("\xEF\xBB\xBF" "Ausstelldatum;Schecknummer;"));
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].text, QStringLiteral("0 Schecks nach '%1' exportiert.").arg(file));

        // Cancelled: nothing written, nothing said.
        p.program->ChooseCsvFile = [](const QString &) { return QString(); };
        p.program->Hauptfenster->CsvExportItem->trigger();
        QCOMPARE(p.boxes.size(), 1);

        // An amount another program stored as text goes out as stored, and
        // the message says so.
        testsupport::rawExec(p.file(ScheckFileName()), QStringLiteral("INSERT INTO Scheck (Schecknummer, Betrag) VALUES (1, 'abc')"));
        p.program->ChooseCsvFile = [&](const QString &) { return file; };
        p.program->Hauptfenster->CsvExportItem->trigger();
        QCOMPARE(p.boxes.size(), 2);
        QCOMPARE(p.boxes[1].text, QStringLiteral("1 Schecks nach '%1' exportiert.\n\nDiese Werte sind keine Zahlen; sie stehen so "
                                                 "in der Datei, wie sie gespeichert sind:\nSatz 1: Betrag „abc“ ist keine Zahl.")
                                      .arg(file));
    }
};

QTEST_MAIN(TestUmwandlung)
#include "tst_umwandlung.moc"
