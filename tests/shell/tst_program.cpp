// SPDX-License-Identifier: GPL-3.0-or-later
// The composed program: its windows, each made once, each command of the
// main window reaching its window, and the end of the program, which keeps
// the settings and drops a check that is still being typed.
#include "dateedit/dateedit.h"
#include "dates/regional.h"
#include "register/entryrow.h"
#include "reports/scheckliste.h"
#include "boundwidgets/dbedit.h"
#include "shell/buchauswahl.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbookfiles.h"

#include "support/wholeprogram.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace testsupport;

namespace {

// The program on the default checkbook in a temporary program directory,
// made but not shown; the question about a typed check that is not saved
// is answered "&Nein".
struct Program : WholeProgram {
    Program()
    {
        cancelQuestionAnswer = MessageBoxAnswer::Nein;
        create();
    }
};

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    }

    // The start makes only the printing dialog (for its report job); every
    // other dialog is made when first wanted, once, as a hidden child of the
    // main window.
    void windowsMadeWhenWanted()
    {
        Program p;
        TalveroProgram &program = *p.program;
        auto dialogs = [&program] {
            QStringList names;
            for (const QObject *child : program.Hauptfenster->children()) {
                if (const auto *dialog = qobject_cast<const QDialog *>(child)) {
                    names << dialog->objectName();
                    if (dialog->isVisible())
                        names << QStringLiteral("(visible)");
                }
            }
            return names;
        };
        QCOMPARE(dialogs(), QStringList{QStringLiteral("Druckerausgabe")});
        QCOMPARE(program.ScheckListe.IfMade(), nullptr);
        TScheckListe *first = program.ScheckListe;
        QVERIFY(first);
        QCOMPARE(program.ScheckListe.IfMade(), first);
        QCOMPARE(program.ScheckListe.get(), first);
        (void)program.ScheckArt.get();
        (void)program.AboutBox.get();
        (void)program.TSummen.get();
        (void)program.Buchauswahl.get();
        (void)program.Buchen.get();
        QCOMPARE(dialogs(), (QStringList{QStringLiteral("Druckerausgabe"), QStringLiteral("ScheckListe"),
                                         QStringLiteral("ScheckArt"), QStringLiteral("AboutBox"),
                                         QStringLiteral("TSummen"), QStringLiteral("Buchauswahl"),
                                         QStringLiteral("Buchen")}));
    }

    void commands_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("window");
        auto row = [](const char *control, const char *window) {
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(window);
        };
        row("Neu1", "Buchauswahl");
        row("SpeedButton8", "Buchauswahl");
        row("OpenItem", "Buchauswahl");
        row("OpenBtn", "Buchauswahl");
        row("SummenderoffenenSchecks1", "TSummen");
        row("SpeedButton3", "TSummen");
        row("SummederScheckarten1", "ScheckListe");
        row("SpeedButton4", "ScheckListe");
        row("Scheckbuchen2", "Buchen");
        row("SpeedButton7", "Buchen");
        row("Scheckbuchen1", "Buchen");
        row("Scheckbersichtdrucken1", "Druckerausgabe");
        row("SpeedButton5", "Druckerausgabe");
        row("mglicheScheckarten1", "ScheckArt");
        row("SpeedButton6", "ScheckArt");
        row("About1", "AboutBox");
    }
    // Each command shows its own window modally over the main window.
    void commands()
    {
        QFETCH(QString, control);
        QFETCH(QString, window);
        Program p;
        p.start();
        THauptfenster &main = *p.program->Hauptfenster;
        // Booking wants a check of the user's: one is being typed.
        if (window == QStringLiteral("Buchen"))
            QTest::keyClicks(p.program->EntryRow->DBEdit2, QStringLiteral("Miete"));
        QString shown;
        bool modal = false;
        WhenActive close(
            [] { return QApplication::activeModalWidget(); },
            [&](QWidget *box) {
                shown = box->objectName();
                modal = box->isModal() && box->parentWidget() == &main;
                // The chooser's close box would choose what its field shows:
                // "Abbruch" closes it without a choice.
                if (auto *chooser = qobject_cast<TBuchauswahl *>(box))
                    chooser->BitBtn2->click();
                else if (auto *dialog = qobject_cast<QDialog *>(box))
                    dialog->reject();
            },
            QStringLiteral("modal window of %1").arg(control));
        if (auto *action = main.findChild<QAction *>(control))
            action->trigger();
        else if (auto *button = main.findChild<QToolButton *>(control))
            button->click();
        else
            QFAIL("no such control");
        if (!close.ran())
            return;
        QCOMPARE(shown, window);
        QVERIFY(modal);
        QVERIFY(p.boxes.isEmpty());
    }

    // Ending the program writes the settings and, after "Nein" to the
    // question about it, drops the check that is still being typed.
    void endDropsTheCheckBeingTyped()
    {
        Program p;
        p.start();
        TEntryRow &row = *p.program->EntryRow;
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(row.DateEdit1));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15.03.1997"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4711"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Miete"));
        QCOMPARE(row.DBEdit1->text(), QStringLiteral("4711"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(row.DBEdit2));

        QVERIFY(p.program->Hauptfenster->close());
        p.program.reset();
        QCOMPARE(p.boxes.size(), 2);
        QCOMPARE(p.boxes.at(0).kind, MessageBoxKind::QuestionWithCancel);
        QCOMPARE(p.boxes.at(1).text, QStringLiteral("Möchten Sie wirklich Talvero beenden?"));
        QCOMPARE(checkCount(p.programDirectory), 0);
        QFile settings(p.dir.filePath(QStringLiteral("TALVERO.CFG")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray(p.dir.path().toUtf8() + "\r\n1\r\n1\r\n-6\r\n"));
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
