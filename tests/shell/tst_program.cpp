// SPDX-License-Identifier: GPL-3.0-or-later
// The composed program: its eight windows in their order, each command of the
// main window reaching its window, and the end of the program, which keeps
// the settings and drops a check that is still being typed.
#include "dateedit/dateedit.h"
#include "dates/regional.h"
#include "register/entryrow.h"
#include "boundwidgets/dbedit.h"
#include "shell/buchauswahl.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbookfiles.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <memory>

namespace {

int CheckCount(const QString &file)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Scheck", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// The program on the default checkbook in a temporary program directory;
// the test answers the message boxes.
struct Program {
    QTemporaryDir dir;
    QList<MessageBoxRequest> boxes;
    // The answer to the question about a typed check that is not saved.
    MessageBoxAnswer unsavedAnswer = MessageBoxAnswer::Nein;
    ScopedMessageBoxResponder responder{[this](const MessageBoxRequest &request) {
        boxes << request;
        switch (request.kind) {
        case MessageBoxKind::Question:
            return MessageBoxAnswer::Ja;
        case MessageBoxKind::QuestionWithCancel:
            return unsavedAnswer;
        default:
            return MessageBoxAnswer::Ok;
        }
    }};
    std::unique_ptr<TalveroProgram> program;

    Program()
    {
        CreateDefaultCheckbook(dir.path());
        program = std::make_unique<TalveroProgram>();
        const QString path = dir.path();
        program->Hauptfenster->hooks().setProgramDirectory = [path](AppState &state) {
            state.programDirectory = path;
            state.checkbookDirectory = path;
        };
    }

    bool start()
    {
        program->Hauptfenster->show();
        return QTest::qWaitForWindowActive(program->Hauptfenster.get());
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

    // The dialogs are created after the main window, in the program's order,
    // once each, and wait hidden until a command shows them.
    void windowsInOrder()
    {
        Program p;
        QStringList dialogs;
        const QObjectList children = p.program->Hauptfenster->children();
        for (const QObject *child : children) {
            if (const auto *dialog = qobject_cast<const QDialog *>(child)) {
                dialogs << dialog->objectName();
                QVERIFY(!dialog->isVisible());
            }
        }
        QCOMPARE(dialogs, (QStringList{QStringLiteral("ScheckListe"), QStringLiteral("ScheckArt"),
                                       QStringLiteral("AboutBox"), QStringLiteral("TSummen"),
                                       QStringLiteral("Buchauswahl"), QStringLiteral("Druckerausgabe"),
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
        QVERIFY(p.start());
        THauptfenster &main = *p.program->Hauptfenster;
        // Booking wants a check of the user's: one is being typed.
        if (window == QStringLiteral("Buchen"))
            QTest::keyClicks(p.program->EntryRow->DBEdit2, QStringLiteral("Miete"));
        QString shown;
        bool modal = false;
        QTimer::singleShot(0, &main, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *box = QApplication::activeModalWidget();
            shown = box->objectName();
            modal = box->isModal() && box->parentWidget() == &main;
            // The chooser's close box would choose what its field shows:
            // "Abbruch" closes it without a choice.
            if (auto *chooser = qobject_cast<TBuchauswahl *>(box))
                chooser->BitBtn2->click();
            else if (auto *dialog = qobject_cast<QDialog *>(box))
                dialog->reject();
        });
        if (auto *action = main.findChild<QAction *>(control))
            action->trigger();
        else if (auto *button = main.findChild<QToolButton *>(control))
            button->click();
        else
            QFAIL("no such control");
        QCOMPARE(shown, window);
        QVERIFY(modal);
        QVERIFY(p.boxes.isEmpty());
    }

    // Ending the program writes the settings and, after "Nein" to the
    // question about it, drops the check that is still being typed.
    void endDropsTheCheckBeingTyped()
    {
        Program p;
        QVERIFY(p.start());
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
        QCOMPARE(CheckCount(p.dir.filePath(QStringLiteral("SCHECK.DB"))), 0);
        QFile settings(p.dir.filePath(QStringLiteral("TALVERO.CFG")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray(p.dir.path().toUtf8() + "\r\n1\r\n1\r\n-6\r\n"));
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
