// SPDX-License-Identifier: GPL-3.0-or-later
// The last checkbooks in "&Datei" as a user meets them: the whole program,
// checkbooks opened and created through the chooser, the list across a
// restart, an entry chosen with its access key, the question about a typed
// check, a checkbook that is gone, and a list file that is damaged.
#include "dateedit/dateedit.h"
#include "boundwidgets/dbedit.h"
#include "register/entryrow.h"
#include "shell/buchauswahl.h"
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
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace testsupport;

namespace {

const QString UnsavedCheckQuestion =
    QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?");

// A checkbook with one check of its own, so that the register tells them apart.
void makeCheckbook(const QString &directory, const QString &purpose)
{
    QVERIFY(QDir().mkpath(directory));
    CreateDefaultCheckbook(directory);
    rawExec(QDir(directory).filePath(ScheckFileName()),
            QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                           "Scheck_art) VALUES ('2026-01-05', 1, '%1', 'Nein', 10, 1)")
                .arg(purpose));
}

// The whole program with its program directory, a checkbook itself, in a
// temporary directory; message boxes answered by the test.
struct Program {
    QTemporaryDir dir;
    QString programDirectory = dir.filePath(QStringLiteral("programm"));
    QList<MessageBoxRequest> boxes;
    MessageBoxAnswer answer = MessageBoxAnswer::Ja;
    ScopedMessageBoxResponder responder{[this](const MessageBoxRequest &request) {
        boxes << request;
        return request.kind == MessageBoxKind::Question || request.kind == MessageBoxKind::QuestionWithCancel
                   ? answer
                   : MessageBoxAnswer::Ok;
    }};
    std::unique_ptr<TalveroProgram> program;

    Program() { makeCheckbook(programDirectory, QStringLiteral("Programm")); }

    ~Program()
    {
        if (program)
            program->Hauptfenster->hide();
    }

    void start()
    {
        program = std::make_unique<TalveroProgram>();
        const QString path = programDirectory;
        program->Hauptfenster->hooks().setProgramDirectory = [path](AppState &state) {
            state.programDirectory = path;
            state.checkbookDirectory = path;
        };
        program->Hauptfenster->show();
        QVERIFY(QTest::qWaitForWindowActive(program->Hauptfenster.get()));
    }

    // Ends the program as the user does; the closing question is answered
    // and forgotten.
    void end()
    {
        answer = MessageBoxAnswer::Ja;
        boxes.clear();
        main().close();
        program.reset();
        QCOMPARE(boxes.size(), 1);
        boxes.clear();
    }

    THauptfenster &main() { return *program->Hauptfenster; }
    QString checkbook() { return main().appState().checkbookDirectory; }
    QString firstPurpose()
    {
        TTable &checks = program->Book->Hauptfenster.Tbl_Scheck;
        return checks.RowText(0, checks.FieldByName(QStringLiteral("Verwendungszweck")));
    }
    QString listFile() const { return QDir(programDirectory).filePath(QStringLiteral("ZULETZT.CFG")); }

    // The command of item in the chooser: directory typed, then "OK".
    void choose(QAction *item, const QString &directory)
    {
        TBuchauswahl &chooser = *program->Buchauswahl;
        bool shown = false;
        QTimer::singleShot(0, &chooser, [&] {
            shown = chooser.isVisible();
            chooser.Edit1->setText(directory);
            QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton);
            if (chooser.isVisible())
                chooser.reject();
        });
        item->trigger();
        QVERIFY(shown);
    }

    // The entries as the menu shows them; one that is not in the menu
    // shows as "<not in the menu>".
    QStringList menuEntries()
    {
        QStringList entries;
        const QList<QAction *> items = main().DateiMenu->actions();
        for (QAction *item : std::as_const(main().RecentItems))
            entries << (items.contains(item) ? item->text() : QStringLiteral("<not in the menu>"));
        return entries;
    }

    // Opens "&Datei" with Alt+D and presses the entry's access key.
    void chooseByKey(Qt::Key key)
    {
        main().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&main()));
        QTest::keyClick(&main(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(main().DateiMenu->isVisible());
        QTest::keyClick(main().DateiMenu, key);
        QTRY_VERIFY(!main().DateiMenu->isVisible());
    }
};

} // namespace

class TestRecentFlows : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void init() { fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0))); }
    void cleanup() { SetClock({}); }

    // The checkbook of the start, one opened and one created are listed,
    // newest first, between the CSV export and "&Beenden"; after a restart
    // the list is the same, and an entry chosen by its access key opens its
    // checkbook. TALVERO.CFG keeps its four lines.
    void acrossARestart()
    {
        Program p;
        const QString second = p.dir.filePath(QStringLiteral("Zweites & Buch"));
        const QString third = p.dir.filePath(QStringLiteral("drei"));
        makeCheckbook(second, QStringLiteral("Zweites"));
        p.start();
        QCOMPARE(p.menuEntries(), QStringList{QStringLiteral("&1 ") + p.programDirectory});
        p.choose(p.main().OpenItem, second);
        p.choose(p.main().Neu1, third);
        QCOMPARE(p.checkbook(), third);
        const QStringList entries{QStringLiteral("&1 ") + third,
                                  QStringLiteral("&2 ") + QString(second).replace(u'&', QStringLiteral("&&")),
                                  QStringLiteral("&3 ") + p.programDirectory};
        QCOMPARE(p.menuEntries(), entries);
        THauptfenster &w = p.main();
        const QList<QAction *> items = w.DateiMenu->actions();
        QCOMPARE(items.size(), 11);
        QCOMPARE(items.at(4), w.CsvExportItem);
        QVERIFY(items.at(5)->isSeparator());
        QCOMPARE(items.mid(6, 3), w.RecentItems);
        QVERIFY(items.at(9)->isSeparator());
        QCOMPARE(items.at(10), w.ExitItem);
        QCOMPARE(w.RecentItems.at(1)->statusTip(), QStringLiteral("Scheckbuch %1 öffnen").arg(second));
        QCOMPARE(readFile(p.listFile()), (third + u'\n' + second + u'\n' + p.programDirectory + u'\n').toUtf8());
        QCOMPARE(p.boxes.size(), 0);
        p.end();
        QCOMPARE(readFile(QDir(p.programDirectory).filePath(QStringLiteral("TALVERO.CFG"))),
                 (third + QStringLiteral("\r\n1\r\n1\r\n-6\r\n")).toUtf8());

        p.start();
        QCOMPARE(p.checkbook(), third);
        QCOMPARE(p.menuEntries(), entries);
        p.chooseByKey(Qt::Key_2);
        QCOMPARE(p.checkbook(), second);
        QCOMPARE(p.firstPurpose(), QStringLiteral("Zweites"));
        QCOMPARE(p.program->Book->Hauptfenster.Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(p.menuEntries().value(0), QStringLiteral("&1 ") + QString(second).replace(u'&', QStringLiteral("&&")));
        QCOMPARE(p.boxes.size(), 0);
    }

    // An entry runs the open step of "&Öffnen...": a typed check that is
    // not saved is asked about first, and "Abbrechen" keeps everything.
    void typedCheckIsAskedAbout_data()
    {
        QTest::addColumn<MessageBoxAnswer>("answer");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("savedChecks"); // in the program's checkbook afterwards
        QTest::newRow("Ja saves, then opens") << MessageBoxAnswer::Ja << true << 2;
        QTest::newRow("Nein drops, then opens") << MessageBoxAnswer::Nein << true << 1;
        QTest::newRow("Abbrechen stays") << MessageBoxAnswer::Abbrechen << false << 1;
    }
    void typedCheckIsAskedAbout()
    {
        QFETCH(MessageBoxAnswer, answer);
        QFETCH(bool, changed);
        QFETCH(int, savedChecks);
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("anderes"));
        makeCheckbook(other, QStringLiteral("Anderes"));
        writeFile(p.listFile(), (other + u'\n').toUtf8());
        p.start();
        QCOMPARE(p.menuEntries(), (QStringList{QStringLiteral("&1 ") + p.programDirectory, QStringLiteral("&2 ") + other}));
        TEntryRow &row = *p.program->EntryRow;
        row.DBEdit1->setFocus();
        QTest::keyClicks(row.DBEdit1, QStringLiteral("77"));
        row.DBEdit2->setFocus();
        QTest::keyClicks(row.DBEdit2, QStringLiteral("Getippt"));
        p.answer = answer;
        p.main().RecentItems.at(1)->trigger();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.at(0).text, UnsavedCheckQuestion);
        QCOMPARE(p.checkbook(), changed ? other : p.programDirectory);
        QCOMPARE(rawRows(QDir(p.programDirectory).filePath(ScheckFileName()), QStringLiteral("SELECT COUNT(*) FROM Scheck")),
                 QStringList{QString::number(savedChecks)});
        if (!changed)
            QCOMPARE(row.DBEdit2->text(), QStringLiteral("Getippt"));
    }

    // A checkbook that is gone leaves the list with a notice, in the menu
    // and in the file; the open checkbook stays. Also when only its
    // SCHECK.DB is gone.
    void goneCheckbookLeavesTheList_data()
    {
        QTest::addColumn<bool>("wholeDirectory");
        QTest::newRow("directory removed") << true;
        QTest::newRow("SCHECK.DB removed") << false;
    }
    void goneCheckbookLeavesTheList()
    {
        QFETCH(bool, wholeDirectory);
        Program p;
        const QString gone = p.dir.filePath(QStringLiteral("weg"));
        const QString kept = p.dir.filePath(QStringLiteral("bleibt"));
        makeCheckbook(gone, QStringLiteral("Weg"));
        makeCheckbook(kept, QStringLiteral("Bleibt"));
        writeFile(p.listFile(), (gone + u'\n' + kept + u'\n').toUtf8());
        p.start();
        if (wholeDirectory)
            QVERIFY(QDir(gone).removeRecursively());
        else
            QVERIFY(QFile::remove(QDir(gone).filePath(ScheckFileName())));
        p.main().RecentItems.at(1)->trigger();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.at(0).kind, MessageBoxKind::Notice);
        QCOMPARE(p.boxes.at(0).text, QStringLiteral("Das Scheckbuch %1 gibt es nicht mehr. Es wurde aus der Liste der "
                                                    "zuletzt geöffneten Scheckbücher entfernt.")
                                         .arg(gone));
        QCOMPARE(p.checkbook(), p.programDirectory);
        const QStringList entries{QStringLiteral("&1 ") + p.programDirectory, QStringLiteral("&2 ") + kept};
        QCOMPARE(p.menuEntries(), entries);
        QCOMPARE(readFile(p.listFile()), (p.programDirectory + u'\n' + kept + u'\n').toUtf8());
        p.end();
        p.start();
        QCOMPARE(p.menuEntries(), entries);
    }

    // Four at most; a path that holds a control character is refused by the
    // chooser and never listed.
    void fourAndNoControlCharacters()
    {
        Program p;
        p.start();
        QStringList opened;
        for (int i = 1; i <= 5; ++i) {
            opened.prepend(p.dir.filePath(QStringLiteral("buch%1").arg(i)));
            makeCheckbook(opened.front(), QStringLiteral("Buch %1").arg(i));
            p.choose(p.main().OpenItem, opened.front());
        }
        QStringList entries;
        for (int i = 0; i < 4; ++i)
            entries << QStringLiteral("&%1 %2").arg(i + 1).arg(opened.at(i));
        QCOMPARE(p.menuEntries(), entries);

        const QString escaped = p.dir.filePath(QStringLiteral("roh\x1b[2Jbuch"));
        makeCheckbook(escaped, QStringLiteral("Roh"));
        p.choose(p.main().OpenItem, escaped);
        QCOMPARE(p.checkbook(), opened.front());
        QVERIFY(!p.boxes.isEmpty());
        QCOMPARE(p.boxes.back().text, QStringLiteral("Der Pfad enthält Steuerzeichen und kann nicht verwendet werden."));
        QCOMPARE(p.menuEntries(), entries);
        QVERIFY(!readFile(p.listFile()).contains('\x1b'));
    }

    // A list that cannot be written is reported once a run, in German; the
    // checkbooks open all the same and the menu keeps the run's list.
    void listCannotBeWritten()
    {
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("anderes"));
        makeCheckbook(other, QStringLiteral("Anderes"));
        QVERIFY(QDir().mkpath(p.listFile()));
        p.start();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.at(0).kind, MessageBoxKind::Error);
        QCOMPARE(p.boxes.at(0).text, QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: an ihrer Stelle "
                                                    "steht ein Verzeichnis.")
                                         .arg(p.listFile()));
        p.choose(p.main().OpenItem, other);
        QCOMPARE(p.checkbook(), other);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.menuEntries(), (QStringList{QStringLiteral("&1 ") + other, QStringLiteral("&2 ") + p.programDirectory}));
    }

    // A list file that is damaged or hostile lists nothing of it; the start
    // records its checkbook as the list's first entry.
    void damagedListFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a control character") << QByteArray("/tmp/a\x07\n");
        QTest::newRow("not UTF-8") << QByteArray("/tmp/\xff\xfe\n");
        QTest::newRow("too large") << QByteArray(100000, '/');
        QTest::newRow("relative paths") << QByteArray("../../etc\n");
    }
    void damagedListFile()
    {
        QFETCH(QByteArray, bytes);
        Program p;
        writeFile(p.listFile(), bytes);
        p.start();
        QCOMPARE(p.menuEntries(), QStringList{QStringLiteral("&1 ") + p.programDirectory});
        QCOMPARE(readFile(p.listFile()), (p.programDirectory + u'\n').toUtf8());
        QCOMPARE(p.boxes.size(), 0);
    }
};

QTEST_MAIN(TestRecentFlows)
#include "tst_recent_flows.moc"
