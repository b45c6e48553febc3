// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and creating checkbooks as a user does it: the whole program, the
// chooser shown by the menu commands, paths typed into its field and its
// buttons clicked, and what the program works on afterwards, down to the
// settings file written at the end. Write-protected and unreadable
// directories are tried by a child working as the user nobody; the root
// directory by a child shut into a stand-in root.
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbtext.h"
#include "dateedit/dateedit.h"
#include "boundwidgets/dbedit.h"
#include "register/entryrow.h"
#include "shell/buchauswahl.h"
#include "shell/checkbookcommands.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "base/filenames.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// Types text into edit as a user does: select all, then key by key.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void clickOk(TBuchauswahl &chooser)
{
    QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton);
}

// The list entry that shows text.
QListWidgetItem *listEntry(TBuchauswahl &chooser, const QString &text)
{
    const QList<QListWidgetItem *> found = chooser.DirectoryListBox1->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void doubleClickEntry(TBuchauswahl &chooser, const QString &text)
{
    QListWidgetItem *item = listEntry(chooser, text);
    QVERIFY2(item, qPrintable(text));
    QListWidget *list = chooser.DirectoryListBox1;
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The whole program with its program directory "programm" in a temporary
// directory, holding a checkbook of the types "Scheck" and "Barscheck" and
// two checks.
struct Program : WholeProgram {
    explicit Program(const QString &programDir = QString())
        : WholeProgram(Files::Nothing, programDir.isEmpty() ? QStringLiteral("programm") : programDir)
    {
        if (!QFileInfo(programDirectory).isDir()) {
            makeCheckbook(programDirectory, {QStringLiteral("Scheck"), QStringLiteral("Barscheck")},
                          {QStringLiteral("'2026-01-05', 1, 'Alt eins', 'Nein', 10, 1"),
                           QStringLiteral("'2026-01-06', 2, 'Alt zwei', 'Nein', 20, 1")});
        }
    }

    TBuchauswahl &chooser() { return *program->Buchauswahl; }
    QString checkbook() { return main().appState().checkbookDirectory; }

    // Gives the command of a menu item and acts in the chooser once it is
    // shown and active; the chooser must be closed by act.
    void inChooser(const char *item, const std::function<void(TBuchauswahl &)> &act, Where at = Where::current())
    {
        QAction *action = main().findChild<QAction *>(QString::fromLatin1(item));
        QVERIFY(action);
        (void)inModal(
            chooser(), [action] { action->trigger(); }, [&] { act(chooser()); }, QStringLiteral("the chooser"),
            LeftOpen::Fail, at);
    }

    void open(const QString &typed)
    {
        inChooser("OpenItem", [&](TBuchauswahl &c) {
            typeInto(c.Edit1, typed);
            clickOk(c);
        });
    }

    void create(const QString &typed)
    {
        inChooser("Neu1", [&](TBuchauswahl &c) {
            typeInto(c.Edit1, typed);
            clickOk(c);
        });
    }

    // The program works on directory: every dataset bound to it and the
    // twelve open, the register on a new, empty check after the checks in
    // their order, the open balance of that checkbook.
    void verifyWorksOn(const QString &directory, const QStringList &rows, const QString &balance)
    {
        QCOMPARE(checkbook(), directory);
        const auto dataSets = program->Book->CheckbookDatasets();
        for (size_t i = 0; i < dataSets.size(); ++i) {
            QCOMPARE(QDir::cleanPath(dataSets[i]->DatabaseName()), directory);
            QCOMPARE(dataSets[i]->Active(), Checkbook::OpenedAtBinding(i));
        }
        QCOMPARE(gridRows(), rows + QStringList{QStringLiteral(" ")});
        QCOMPARE(data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(data().Tbl_ScheckScheck_art->AsInteger(), 1);
        QCOMPARE(program->EntryRow->DateEdit1->text(), QString());
        QCOMPARE(program->EntryRow->DBText1->text(), balance);
        // The main window's own focus: the offscreen platform does not hand
        // the activation back from a closed dialog.
        QCOMPARE(main().focusWidget(), static_cast<QWidget *>(program->EntryRow->DateEdit1));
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

const QStringList OldRows = {QStringLiteral("1 Alt eins"), QStringLiteral("2 Alt zwei")};
const QString OldBalance = QStringLiteral("30,00 €");
const QString UnsavedCheckQuestion =
    QStringLiteral("Der Scheck in der Eingabezeile ist noch nicht gespeichert. Soll er gespeichert werden?");

// The child modes: each prints what it saw, one line per fact.
void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void reportState(Program &p)
{
    for (const QString &text : p.boxTexts())
        print(QStringLiteral("box: ") + text);
    p.boxes.clear();
    print(QStringLiteral("dir: ") + p.checkbook());
    print(QStringLiteral("rows: %1").arg(p.data().Tbl_Scheck.RecordCount()));
}

// As nobody: create in a write-protected directory and under it, open and
// create in a directory it cannot read.
int withoutAccess(const QString &programDirectory, const QString &protectedDir, const QString &unreadable)
{
    Program p(programDirectory);
    p.start();
    p.create(protectedDir);
    reportState(p);
    p.create(protectedDir + QStringLiteral("/neu"));
    reportState(p);
    p.open(unreadable);
    reportState(p);
    p.create(unreadable);
    reportState(p);
    // The list shows such a directory without children and without a box.
    p.chooser().SetDirectory(unreadable);
    QListWidget *list = p.chooser().DirectoryListBox1;
    print(QStringLiteral("list ends: ") + list->item(list->count() - 1)->text());
    print(QStringLiteral("boxes: %1").arg(p.boxes.size()));
    return QTest::currentTestFailed() ? 1 : 0;
}

// Shut into a stand-in root: open the checkbook of "/" by choosing the root
// in the list of places, end the program.
int inStandInRoot(const QString &root)
{
    {
        // Everything the program loads lazily (plugins, fonts) is loaded
        // before the outside world is gone.
        Program warmUp(root + QStringLiteral("/prog"));
        warmUp.start();
    }
    // 77: the system does not let this process change its root.
    if (::chroot(QFile::encodeName(root).constData()) != 0 || ::chdir("/") != 0)
        return 77;
    Program p(QStringLiteral("/prog"));
    p.start();
    p.inChooser("OpenItem", [](TBuchauswahl &c) {
        c.DriveComboBox1->setFocus();
        QTest::keyClick(c.DriveComboBox1, Qt::Key_End);
        print(QStringLiteral("place: ") + c.DriveComboBox1->currentText() + QStringLiteral(", ") + c.Edit1->text());
        QTest::keyClick(c.DriveComboBox1, Qt::Key_Home);
        print(QStringLiteral("field: ") + c.Edit1->text());
        clickOk(c);
    });
    reportState(p);
    print(QStringLiteral("settings: ") + p.endAndReadSettings());
    return 0;
}

} // namespace

class TestCheckbookFlows : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
        // "~" is a home of the test's own; the real one is never touched.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void init() { fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0))); }
    void cleanup() { SetClock({}); }

    // A typed check that is not saved when another checkbook is opened:
    // "&Ja" saves it into the old checkbook, "&Nein" drops it, "Abbrechen"
    // keeps the old checkbook with the typed check; the untouched new check
    // asks nothing.
    void unsavedCheckAtChange_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<MessageBoxAnswer>("answer");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("oldChecks");
        const QStringList old{QStringLiteral("1|Alt eins"), QStringLiteral("2|Alt zwei")};
        QTest::newRow("Ja saves, then changes") << true << MessageBoxAnswer::Ja << true
                                                << old + QStringList{QStringLiteral("77|Neu getippt")};
        QTest::newRow("Nein drops, then changes") << true << MessageBoxAnswer::Nein << true << old;
        QTest::newRow("Abbrechen stays") << true << MessageBoxAnswer::Abbrechen << false << old;
        QTest::newRow("untouched new check asks nothing") << false << MessageBoxAnswer::Abbrechen << true << old;
    }
    void unsavedCheckAtChange()
    {
        QFETCH(bool, typed);
        QFETCH(MessageBoxAnswer, answer);
        QFETCH(bool, changed);
        QFETCH(QStringList, oldChecks);
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("Zweites Buch"));
        makeCheckbook(other, {QStringLiteral("Scheck")}, {QStringLiteral("'2026-03-01', 30, 'März', 'Nein', 5.5, 1")});
        p.start();
        if (typed) {
            p.program->EntryRow->DBEdit1->setFocus();
            QTest::keyClicks(p.program->EntryRow->DBEdit1, QStringLiteral("77"));
            p.program->EntryRow->DBEdit2->setFocus();
            QTest::keyClicks(p.program->EntryRow->DBEdit2, QStringLiteral("Neu getippt"));
        }
        p.answerQuestions(answer);
        p.open(other);
        QCOMPARE(p.boxTexts(), typed ? QStringList{UnsavedCheckQuestion} : QStringList());
        QCOMPARE(p.checkbook(), changed ? other : p.programDirectory);
        QCOMPARE(rawRows(QDir(p.programDirectory).filePath(QStringLiteral("SCHECK.DB")),
                         QStringLiteral("SELECT Schecknummer, Verwendungszweck FROM Scheck ORDER BY Schecknummer")),
                 oldChecks);
        if (!changed)
            QCOMPARE(p.program->EntryRow->DBEdit2->text(), QStringLiteral("Neu getippt"));
    }

    // The same question before a new checkbook is created, asked before
    // anything is made: "Abbrechen" leaves no directory behind.
    void unsavedCheckAtCreate_data()
    {
        QTest::addColumn<MessageBoxAnswer>("answer");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("oldChecks"); // in the open checkbook afterwards
        QTest::newRow("Ja saves, then creates") << MessageBoxAnswer::Ja << true << 3;
        QTest::newRow("Nein drops, then creates") << MessageBoxAnswer::Nein << true << 2;
        QTest::newRow("Abbrechen makes nothing") << MessageBoxAnswer::Abbrechen << false << 2;
    }
    void unsavedCheckAtCreate()
    {
        QFETCH(MessageBoxAnswer, answer);
        QFETCH(bool, changed);
        QFETCH(int, oldChecks);
        Program p;
        const QString target = p.dir.filePath(QStringLiteral("ziel"));
        p.start();
        TEntryRow &row = *p.program->EntryRow;
        // Date, number and purpose typed; the focus still in the purpose.
        row.DateEdit1->setFocus();
        QTest::keyClicks(row.DateEdit1, QStringLiteral("7.7.2026"));
        QTest::keyClick(row.DateEdit1, Qt::Key_Return);
        QTest::keyClicks(row.DBEdit1, QStringLiteral("77"));
        QTest::keyClick(row.DBEdit1, Qt::Key_Return);
        QCoreApplication::processEvents();
        QTest::keyClicks(row.DBEdit2, QStringLiteral("Neu getippt"));
        p.answerQuestions(answer);
        p.create(target);
        QCOMPARE(p.boxTexts(), QStringList{UnsavedCheckQuestion});
        QCOMPARE(p.checkbook(), changed ? target : p.programDirectory);
        QCOMPARE(checkCount(p.programDirectory), oldChecks);
        if (oldChecks == 3) {
            QCOMPARE(rawRows(FindFileNoCase(p.programDirectory, ScheckFileName()),
                             QStringLiteral("SELECT Ausstelldatum, Verwendungszweck FROM Scheck WHERE Schecknummer = 77")),
                     QStringList{QStringLiteral("2026-07-07|Neu getippt")});
        }
        if (changed) {
            QCOMPARE(checkCount(target), 0);
            return;
        }
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(row.DBEdit1->text(), QStringLiteral("77"));
        QCOMPARE(row.DBEdit2->text(), QStringLiteral("Neu getippt"));
        QCOMPARE(row.DateEdit1->text(), QStringLiteral("07.07.2026"));
    }

    // Opening another checkbook: its checks in the order chosen before, its
    // balance and types, a new check in the entry row; the old checkbook is
    // untouched and the settings file names the new one at the end.
    void openExisting()
    {
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("Zweites Buch"));
        makeCheckbook(other, {QStringLiteral("Überweisung")},
                      {QStringLiteral("'2026-03-01', 30, 'März', 'Nein', 5.5, 1"),
                       QStringLiteral("'2026-02-01', 40, 'Februar', 'Ja', 100, 1"),
                       QStringLiteral("'2026-04-01', 10, 'April', 'Nein', 1, 1")});
        p.start();
        // The order goes through although the untouched new check is given
        // up on the way.
        p.main().nachSchecknummer1->trigger();
        QCOMPARE(p.data().Tbl_Scheck.IndexFieldNames(), QStringLiteral("Schecknummer"));
        QCOMPARE(p.main().windowTitle(), QStringLiteral("Talvero 97 \u2013 programm"));
        // A check being typed is dropped at the change once the user says
        // "&Nein" to saving it.
        p.data().Tbl_Scheck.Append();
        p.program->EntryRow->DBEdit1->setFocus();
        QTest::keyClicks(p.program->EntryRow->DBEdit1, QStringLiteral("99"));
        p.answerQuestions(MessageBoxAnswer::Nein);
        p.open(other);
        QCOMPARE(p.boxTexts(), QStringList{UnsavedCheckQuestion});
        p.verifyWorksOn(other, {QStringLiteral("10 April"), QStringLiteral("30 März"), QStringLiteral("40 Februar")},
                        QStringLiteral("6,50 €"));
        QCOMPARE(p.program->Book->ArtText(1), QStringLiteral("Überweisung"));
        // The title and the status bar name the checkbook now open.
        QCOMPARE(p.main().windowTitle(), QStringLiteral("Talvero 97 \u2013 Zweites Buch"));
        QCOMPARE(p.main().StatusBarRight->text(), other);
        QCOMPARE(checkCount(p.programDirectory), 2);
        QCOMPARE(p.endAndReadSettings(), other);
    }

    void openRefused_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("Das Scheckbuch existiert nicht! Legen Sie es erste mit \"Neu\" an!");
        QTest::newRow("empty directory") << QStringList() << missing;
        QTest::newRow("only SCHECKAR.DB") << QStringList{QStringLiteral("SCHECKAR.DB")} << missing;
        QTest::newRow("SCHECK.DB is a directory") << QStringList{QStringLiteral("SCHECK.DB/")} << missing;
        QTest::newRow("does not exist") << QStringList{QStringLiteral("-")} << missing;
    }
    // A directory without SCHECK.DB is refused; the open checkbook stays.
    void openRefused()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        Program p;
        const QString target = p.dir.filePath(QStringLiteral("ziel"));
        if (files != QStringList{QStringLiteral("-")})
            QVERIFY(QDir().mkpath(target));
        for (const QString &file : files) {
            if (file.endsWith(u'/'))
                QVERIFY(QDir(target).mkdir(file.chopped(1)));
            else
                QFile::copy(p.programDirectory + u'/' + file, target + u'/' + file);
        }
        p.start();
        p.open(target);
        QCOMPARE(p.boxTexts(), QStringList{message});
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Notice);
        QCOMPARE(p.checkbook(), p.programDirectory);
        QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 2);
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
    }

    // SCHECK.DB without SCHECKAR.DB passes the test and fails in the binding:
    // the engine's error, nothing open, the checkbook directory is the new one.
    void openWithoutTypeTable()
    {
        Program p;
        const QString target = p.dir.filePath(QStringLiteral("halb"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::copy(p.programDirectory + QStringLiteral("/SCHECK.DB"), target + QStringLiteral("/SCHECK.DB")));
        p.start();
        p.open(target);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes.first().text.contains(QStringLiteral("SCHECKAR.DB"), Qt::CaseInsensitive),
                 qPrintable(p.boxes.first().text));
        QCOMPARE(p.checkbook(), target);
        for (TDataSet *dataSet : p.program->Book->CheckbookDatasets())
            QVERIFY(!dataSet->Active());
        // The way out: another checkbook opens as usual.
        p.boxes.clear();
        p.open(p.programDirectory);
        QCOMPARE(p.boxTexts(), QStringList());
        p.verifyWorksOn(p.programDirectory, OldRows, OldBalance);
    }

    // Table files in any letter case are found; the directory keeps its own.
    void mixedCaseNames()
    {
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("Mein Scheckbuch"));
        makeCheckbook(other, {QStringLiteral("Scheck")}, {QStringLiteral("'2026-01-01', 7, 'Sieben', 'Nein', 7, 1")});
        QVERIFY(QFile::rename(other + QStringLiteral("/SCHECK.DB"), other + QStringLiteral("/Scheck.db")));
        QVERIFY(QFile::rename(other + QStringLiteral("/SCHECKAR.DB"), other + QStringLiteral("/scheckar.db")));
        p.start();
        p.open(other);
        QCOMPARE(p.boxTexts(), QStringList());
        p.verifyWorksOn(other, {QStringLiteral("7 Sieben")}, QStringLiteral("7,00 €"));
        // Creating over it asks first and replaces the files in their case.
        p.create(other);
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("Das Scheckbuch existiert bereits! Möchten Sie es überschreiben?")});
        QCOMPARE(QDir(other).entryList(QDir::Files), (QStringList{QStringLiteral("Scheck.db"), QStringLiteral("scheckar.db")}));
        QCOMPARE(checkCount(other), 0);
    }

    void typedPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listAt"); // the entries double-clicked from the test's directory on
        QTest::addColumn<QString>("expected"); // below the test's directory; "~" for home
        QTest::newRow("home") << "~/Bücher/Haus" << "" << "~/Bücher/Haus";
        QTest::newRow("relative to the list") << "Haus" << "Bücher" << "Bücher/Haus";
        QTest::newRow("up and down") << "../../Bücher/./Haus/" << "Bücher/Haus" << "Bücher/Haus";
        QTest::newRow("doubled slashes") << "@//Bücher///Haus" << "" << "Bücher/Haus";
    }
    // A typed path becomes an absolute, cleaned directory.
    void typedPaths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, listAt);
        QFETCH(QString, expected);
        Program p;
        const QString base = p.dir.path();
        const QString home = QDir::homePath();
        makeCheckbook(base + QStringLiteral("/Bücher/Haus"), {QStringLiteral("Haus")}, {});
        makeCheckbook(home + QStringLiteral("/Bücher/Haus"), {QStringLiteral("Heim")}, {});
        typed.replace(u'@', base);
        expected = expected.startsWith(u'~') ? home + expected.mid(1) : base + u'/' + expected;
        p.start();
        p.chooser().SetDirectory(base);
        p.inChooser("OpenItem", [&](TBuchauswahl &c) {
            for (const QString &entry : listAt.split(u'/', Qt::SkipEmptyParts))
                doubleClickEntry(c, entry);
            QCOMPARE(c.Edit1->text(), listAt.isEmpty() ? base : base + u'/' + listAt);
            typeInto(c.Edit1, typed);
            clickOk(c);
        });
        QCOMPARE(p.boxTexts(), QStringList());
        QCOMPARE(p.checkbook(), expected);
        QCOMPARE(p.endAndReadSettings(), expected);
    }

    void createNew_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("existsBefore");
        QTest::newRow("existing empty directory") << "leer" << true;
        QTest::newRow("new directory under an existing one") << "neu" << false;
    }
    // A new checkbook: the open one's check types, no checks; the program
    // goes on with it.
    void createNew()
    {
        QFETCH(QString, target);
        QFETCH(bool, existsBefore);
        Program p;
        const QString directory = p.dir.filePath(target);
        if (existsBefore)
            QVERIFY(QDir().mkpath(directory));
        p.start();
        p.create(directory);
        QCOMPARE(p.boxTexts(), QStringList());
        QCOMPARE(typesOf(directory), typesOf(p.programDirectory));
        QCOMPARE(checkCount(directory), 0);
        QVERIFY(!QFile::exists(directory + QStringLiteral("/DIRTST.TST")));
        p.verifyWorksOn(directory, {}, QString());
        QCOMPARE(checkCount(p.programDirectory), 2);
        QCOMPARE(p.endAndReadSettings(), directory);
    }

    void createRefused_data()
    {
        QTest::addColumn<QString>("typed"); // "@" is the test's directory
        QTest::addColumn<QString>("message");
        QTest::newRow("under a missing directory")
            << "@/fehlt/neu" << "Das Verzeichnis @/fehlt/neu konnte nicht erzeugt werden!";
        QTest::newRow("a file") << "@/datei" << "@/datei ist eine Datei und kein Verzeichnis!";
        QTest::newRow("under a file") << "@/datei/neu" << "Das Verzeichnis @/datei/neu konnte nicht erzeugt werden!";
        QTest::newRow("too long")
            << QStringLiteral("@/") + QString(256, u'x')
            << "Der Pfad des Scheckbuchs ist zu lang (%1 Zeichen). Erlaubt sind höchstens 255 Zeichen.";
    }
    // What cannot hold a checkbook is refused with a message; nothing is
    // created and the open checkbook stays.
    void createRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Program p;
        const QString base = p.dir.path();
        writeFile(base + QStringLiteral("/datei"), "kein Verzeichnis");
        typed.replace(u'@', base);
        message.replace(u'@', base).replace(QStringLiteral("%1"), QString::number(typed.size()));
        p.start();
        p.create(typed);
        QCOMPARE(p.boxTexts(), QStringList{message});
        QCOMPARE(p.checkbook(), p.programDirectory);
        QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 2);
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("datei"), QStringLiteral("programm")}));
        QCOMPARE(readFile(base + QStringLiteral("/datei")), QByteArray("kein Verzeichnis"));
        // Opening the same is refused as well, with the message of its kind.
        p.boxes.clear();
        p.open(typed);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.checkbook(), p.programDirectory);
    }

    // The engine failing while the tables are created: its message in the
    // error box, the open checkbook still open and bound; the type table
    // made before stays in the new directory.
    void engineFailureWhileCreating()
    {
        Program p;
        const QString target = p.dir.filePath(QStringLiteral("versperrt"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/SCHECK.DB")));
        p.start();
        p.create(target);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Error);
        QVERIFY2(p.boxes.first().text.contains(QStringLiteral("SCHECK.DB")), qPrintable(p.boxes.first().text));
        QCOMPARE(p.checkbook(), p.programDirectory);
        QCOMPARE(QDir::cleanPath(p.data().Tbl_Scheck.DatabaseName()), p.programDirectory);
        QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 2);
        QCOMPARE(p.data().Tbl_Scheck.State(), TDataSetState::dsInsert);
        QCOMPARE(typesOf(target), typesOf(p.programDirectory));
    }

    void overwrite_data()
    {
        QTest::addColumn<MessageBoxAnswer>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Ja") << MessageBoxAnswer::Ja << true;
        QTest::newRow("question closed") << MessageBoxAnswer::Closed << false;
        QTest::newRow("Nein") << MessageBoxAnswer::Nein << false;
    }
    // An existing checkbook is replaced only after "&Ja" to the question
    // (its close box is "&Nein"): no checks, the types of the checkbook open
    // before; other files stay.
    void overwrite()
    {
        QFETCH(MessageBoxAnswer, answer);
        QFETCH(bool, replaced);
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("alt"));
        makeCheckbook(other, {QStringLiteral("Eigene Art")}, {QStringLiteral("'2026-01-01', 9, 'Neun', 'Nein', 9, 1")});
        writeFile(other + QStringLiteral("/notiz.txt"), "bleibt");
        const QStringList typesBefore = typesOf(other);
        p.start();
        p.answerQuestions(answer);
        p.create(other);
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("Das Scheckbuch existiert bereits! Möchten Sie es überschreiben?")});
        QCOMPARE(p.boxes.first().kind, MessageBoxKind::Question);
        QCOMPARE(readFile(other + QStringLiteral("/notiz.txt")), QByteArray("bleibt"));
        if (replaced) {
            QCOMPARE(checkCount(other), 0);
            QCOMPARE(typesOf(other), typesOf(p.programDirectory));
            p.verifyWorksOn(other, {}, QString());
        } else {
            QCOMPARE(checkCount(other), 1);
            QCOMPARE(typesOf(other), typesBefore);
            QCOMPARE(p.checkbook(), p.programDirectory);
            QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 2);
        }
    }

    // Creating in the open checkbook's own directory: its checks go, its
    // check types stay, and the program goes on with it.
    void createInOwnDirectory()
    {
        Program p;
        p.start();
        const QStringList types = typesOf(p.programDirectory);
        p.create(p.programDirectory + u'/');
        QCOMPARE(p.boxTexts(), QStringList{QStringLiteral("Das Scheckbuch existiert bereits! Möchten Sie es überschreiben?")});
        QCOMPARE(typesOf(p.programDirectory), types);
        QCOMPARE(checkCount(p.programDirectory), 0);
        p.verifyWorksOn(p.programDirectory, {}, QString());
        QCOMPARE(p.program->Book->ArtText(2), QStringLiteral("Barscheck"));
    }

    void leavingComesFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("open, go on") << "OpenItem" << true;
        QTest::newRow("open, stay") << "OpenItem" << false;
        QTest::newRow("create, go on") << "Neu1" << true;
        QTest::newRow("create, stay") << "Neu1" << false;
    }
    // The step before the change is asked once, while the open checkbook is
    // still bound and before anything is made; a refusal keeps everything.
    void leavingComesFirst()
    {
        QFETCH(QString, command);
        QFETCH(bool, goOn);
        Program p;
        const bool open = command == QStringLiteral("OpenItem");
        const QString target = p.dir.filePath(QStringLiteral("ziel"));
        if (open)
            makeCheckbook(target, {QStringLiteral("Ziel")}, {});
        p.start();
        QStringList seen;
        p.program->Commands->SettlePendingCheck = [&] {
            seen << QDir::cleanPath(p.data().Tbl_Scheck.DatabaseName())
                 << (QFileInfo::exists(target) ? QStringLiteral("da") : QStringLiteral("fehlt"));
            return goOn;
        };
        p.inChooser(command.toLatin1().constData(), [&](TBuchauswahl &c) {
            typeInto(c.Edit1, target);
            clickOk(c);
        });
        QCOMPARE(seen, (QStringList{p.programDirectory, open ? QStringLiteral("da") : QStringLiteral("fehlt")}));
        QCOMPARE(p.checkbook(), goOn ? target : p.programDirectory);
        if (!open)
            QCOMPARE(QFileInfo::exists(target), goOn);
        QCOMPARE(p.boxTexts(), QStringList());
    }

    void nothingChosen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Abbruch") << "Abbruch";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("OK with an empty field") << "empty";
        QTest::newRow("close box") << "close box";
    }
    // No choice, no change: neither command does anything; the close box
    // is "Abbruch", whatever the field shows.
    void nothingChosen()
    {
        QFETCH(QString, how);
        Program p;
        const QString other = p.dir.filePath(QStringLiteral("anderes"));
        makeCheckbook(other, {QStringLiteral("Scheck")}, {});
        p.start();
        for (const char *command : {"OpenItem", "Neu1"}) {
            p.inChooser(command, [&](TBuchauswahl &c) {
                typeInto(c.Edit1, how == QStringLiteral("empty") ? QString() : other);
                if (how == QStringLiteral("Abbruch"))
                    QTest::mouseClick(c.BitBtn2, Qt::LeftButton);
                else if (how == QStringLiteral("Escape"))
                    QTest::keyClick(c.Edit1, Qt::Key_Escape);
                else if (how == QStringLiteral("close box"))
                    c.close();
                else
                    clickOk(c);
            });
        }
        QCOMPARE(p.boxTexts(), QStringList());
        QCOMPARE(p.checkbook(), p.programDirectory);
        QCOMPARE(p.data().Tbl_Scheck.RecordCount(), 2);
    }

    void controlCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line feed") << QStringLiteral("zwei\nZeilen");
        QTest::newRow("carriage return") << QStringLiteral("zwei\rZeilen");
        QTest::newRow("tab") << QStringLiteral("mit\tTab");
        QTest::newRow("escape") << QStringLiteral("mit\x1b" "Escape");
        QTest::newRow("C1 control") << QStringLiteral("mit\u0085NEL");
    }
    // A path with a control character is refused by both commands, typed
    // or picked in the list where a directory of that name exists; the open
    // checkbook stays, and it is what the settings file names at the end.
    void controlCharacters()
    {
        QFETCH(QString, name);
        Program p;
        const QString odd = p.dir.filePath(name);
        makeCheckbook(odd, {QStringLiteral("Scheck")}, {QStringLiteral("'2026-01-01', 7, 'Sieben', 'Nein', 7, 1")});
        p.start();
        const QString refused = QStringLiteral("Der Pfad enthält Steuerzeichen und kann nicht verwendet werden.");
        for (const char *command : {"OpenItem", "Neu1"}) {
            p.inChooser(command, [&](TBuchauswahl &c) {
                c.Edit1->setText(odd);
                clickOk(c);
            });
            p.inChooser(command, [&](TBuchauswahl &c) {
                c.SetDirectory(odd);
                clickOk(c);
            });
        }
        QCOMPARE(p.boxTexts(), QStringList(4, refused));
        QCOMPARE(p.checkbook(), p.programDirectory);
        QCOMPARE(checkCount(odd), 1);
        QCOMPARE(p.endAndReadSettings(), p.programDirectory);
    }

    // By keyboard alone: open a second checkbook, create a third, switch back
    // to the second; after a restart the program is on the last one.
    void switchByKeyboardAndRestart()
    {
        Program p;
        const QString second = p.dir.filePath(QStringLiteral("zwei"));
        const QString third = p.dir.filePath(QStringLiteral("drei"));
        makeCheckbook(second, {QStringLiteral("Zwei")}, {QStringLiteral("'2026-02-02', 22, 'Zweiter', 'Nein', 2, 1")});
        p.start();
        auto byKeys = [&](const QKeySequence &shortcut, const QString &typed) {
            // Offscreen, a closed dialog stays the active window until the
            // main window asks for the activation.
            if (!activate(&p.main(), QStringLiteral("the main window")))
                return;
            bool focusOnOk = false;
            const bool driven = inModal(
                p.chooser(), [&] { QTest::keySequence(&p.main(), shortcut); },
                [&] {
                    TBuchauswahl &c = p.chooser();
                    // The focus starts on "OK".
                    focusOnOk = c.focusWidget() == c.BitBtn1;
                    typeInto(c.Edit1, typed);
                    QTest::keyClick(c.Edit1, Qt::Key_Return);
                },
                QStringLiteral("the chooser"), LeftOpen::Fail);
            if (driven)
                QVERIFY(focusOnOk);
        };
        byKeys(QKeySequence(Qt::CTRL | Qt::Key_O), second);
        p.verifyWorksOn(second, {QStringLiteral("22 Zweiter")}, QStringLiteral("2,00 €"));
        byKeys(QKeySequence(Qt::CTRL | Qt::Key_N), third);
        p.verifyWorksOn(third, {}, QString());
        QCOMPARE(typesOf(third), typesOf(second));
        byKeys(QKeySequence(Qt::CTRL | Qt::Key_O), second);
        QCOMPARE(p.boxTexts(), QStringList());
        QCOMPARE(p.endAndReadSettings(), second);

        p.start();
        p.verifyWorksOn(second, {QStringLiteral("22 Zweiter")}, QStringLiteral("2,00 €"));
    }

    // As the user nobody: a write-protected directory cannot take a new
    // checkbook, nor a directory under it; a directory that cannot be read
    // is refused for both commands. The open checkbook stays throughout.
    void withoutAccessAsNobody()
    {
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString program = dir.filePath(QStringLiteral("programm"));
        makeCheckbook(program, {QStringLiteral("Scheck")}, {QStringLiteral("'2026-01-01', 1, 'Eins', 'Nein', 1, 1")});
        const QString protectedDir = dir.filePath(QStringLiteral("geschützt"));
        const QString unreadable = dir.filePath(QStringLiteral("verschlossen"));
        makeCheckbook(unreadable, {QStringLiteral("Scheck")}, {});
        QVERIFY(QDir(unreadable).mkdir(QStringLiteral("innen")));
        QVERIFY(QDir().mkdir(protectedDir));
        for (const QString &file : QDir(program).entryList(QDir::Files))
            QFile::setPermissions(program + u'/' + file, QFileDevice::Permissions(0x6666));
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(protectedDir).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(unreadable).constData(), 0311) == 0);

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--without-access"), program, protectedDir, unreadable});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), program);
        child.setProcessEnvironment(env);
        if (::geteuid() == 0) {
            // The superuser reads and writes everywhere; the child works as nobody.
            child.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        }
        child.start();
        const bool finished = child.waitForFinished(WaitMs);
        if (!finished)
            child.kill();
        ::chmod(QFile::encodeName(protectedDir).constData(), 0755);
        ::chmod(QFile::encodeName(unreadable).constData(), 0755);
        QVERIFY2(finished, "the child working as nobody did not finish within 20 s");
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(child.exitCode() == 0, qPrintable(lines.join(u'\n') + QString::fromUtf8(child.readAllStandardError())));

        const QString unchanged = QStringLiteral("dir: ") + program;
        const QString rows = QStringLiteral("rows: 1");
        const QString noRead = QStringLiteral("box: Das Verzeichnis %1 kann nicht gelesen werden: keine Leseberechtigung!")
                                   .arg(unreadable);
        QCOMPARE(lines, (QStringList{
                            QStringLiteral("box: Das Verzeichnis %1 konnte nicht erzeugt werden!").arg(protectedDir),
                            unchanged, rows,
                            QStringLiteral("box: Das Verzeichnis %1/neu konnte nicht erzeugt werden!").arg(protectedDir),
                            unchanged, rows, noRead, unchanged, rows, noRead, unchanged, rows,
                            QStringLiteral("list ends: verschlossen"), QStringLiteral("boxes: 0")}));
        QCOMPARE(QDir(protectedDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(checkCount(unreadable), 0);
        QCOMPARE(QDir(unreadable).entryList(QDir::Files), (QStringList{QStringLiteral("SCHECK.DB"), QStringLiteral("SCHECKAR.DB")}));
        // With the access back, the same directory lists its child.
        TBuchauswahl chooser;
        chooser.SetDirectory(unreadable);
        QCOMPARE(chooser.DirectoryListBox1->item(chooser.DirectoryListBox1->count() - 1)->text(), QStringLiteral("innen"));
    }

    // The root directory is a checkbook directory like any other: chosen in
    // the list it stays "/" and opens the tables lying in the root. Tried in
    // a stand-in root, never in the machine's own.
    void rootDirectoryInStandInRoot()
    {
        if (::geteuid() != 0)
            QSKIP("a stand-in root needs the right to change the root directory");
        QTemporaryDir root;
        makeCheckbook(root.path(), {QStringLiteral("Wurzel")},
                      {QStringLiteral("'2026-05-01', 5, 'Im Wurzelverzeichnis', 'Nein', 12.5, 1")});
        makeCheckbook(root.filePath(QStringLiteral("prog")), {QStringLiteral("Scheck")}, {});

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--in-stand-in-root"), root.path()});
        // In the sanitizer build: LeakSanitizer reads /proc at exit, which
        // the stand-in root does not have.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start();
        if (!child.waitForFinished(WaitMs)) {
            child.kill();
            QFAIL("the child in the stand-in root did not finish within 20 s");
        }
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
            QSKIP("the system does not allow changing the root directory here");
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(lines.join(u'\n') + QString::fromUtf8(child.readAllStandardError())));
        QCOMPARE(lines, (QStringList{QStringLiteral("place: Standard-Scheckbuch, /prog"),
                                     QStringLiteral("field: /"), QStringLiteral("dir: /"), QStringLiteral("rows: 1"),
                                     QStringLiteral("settings: /")}));
        QCOMPARE(QString::fromUtf8(readFile(root.filePath(QStringLiteral("prog/TALVERO.CFG")))).section(u'\r', 0, 0),
                 QStringLiteral("/"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc >= 2 && (qstrcmp(argv[1], "--without-access") == 0 || qstrcmp(argv[1], "--in-stand-in-root") == 0)) {
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
        fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        if (argc >= 5 && qstrcmp(argv[1], "--without-access") == 0)
            return withoutAccess(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QString::fromLocal8Bit(argv[4]));
        if (argc >= 3)
            return inStandInRoot(QString::fromLocal8Bit(argv[2]));
        return 2;
    }
    TestCheckbookFlows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_checkbook_flows.moc"
