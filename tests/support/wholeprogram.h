// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a test drives it: the fixture of every test that
// works through the main window. It holds
//   - a temporary directory with the program directory in it (and room for
//     any other checkbook the test makes), given back when the test ends;
//   - a responder that records every message box and answers it in place of
//     the user (questions with questionAnswer or cancelQuestionAnswer, the
//     rest with OK), and the same for the delete question (deleteAnswer);
//   - the start on a fixed program directory, which is the checkbook
//     directory unless the test names another, with the main window active;
//   - seeding a checkbook with checks and check types as another program
//     would write them, and reading its tables back;
//   - typing into the focused control key by key as a user does, a whole
//     check through the entry row with the Enter key alone, clicks on grid
//     rows through the window, and the register's rows as the grid shows
//     them;
//   - waiting for windows, bounded, from support/windows.h.
//
//     WholeProgram p;                 // the default checkbook in p.programDirectory
//     p.seed({QStringLiteral("'2026-01-05', 1, 'Miete', 'Nein', 500, 1")});
//     p.start();                      // shown and active, or the test has failed
//     ... p.main(), p.data(), p.boxTexts(), p.checks("SELECT ...")
//
// RegisterProgram, at the end, answers the unsaved-check question "&Nein"
// as the register's flows expect. A test file derives from either for
// helpers of its own. program.reset() ends
// the program; start() again starts it anew on the same directories, with
// the settings it wrote. The answers go through process-wide seams: with two
// fixtures alive the one made last answers for both, so a test of two
// programs on one checkbook makes the second with the first's checkbook
// directory and reads every box from the second.
#pragma once

#include "base/filenames.h"
#include "boundwidgets/boundhooks.h"
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dblookupcombo.h"
#include "dateedit/dateedit.h"
#include "register/entryrow.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include "support/rawsqlite.h"
#include "support/windows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace testsupport {

// The columns a seeded check gives values for, in this order: without the
// booking date (left NULL), and with it.
inline const QString CheckColumns =
    QStringLiteral("Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, Scheck_art");
inline const QString CheckColumnsWithBooking = CheckColumns + QStringLiteral(", Buchdatum");

// The table file name of directory in whatever case it lies there; the name
// as given when there is none, so that a read fails visibly.
inline QString tableFile(const QString &directory, const QString &name)
{
    const QString found = FindFileNoCase(directory, name);
    return found.isEmpty() ? directory + u'/' + name : found;
}

// Checks written into the check table of directory: each entry the SQL
// values of one check for columns ("'2026-01-05', 1, 'Miete', 'Nein', 500, 1").
inline void seedChecks(const QString &directory, const QStringList &checks, const QString &columns = CheckColumns)
{
    if (checks.isEmpty())
        return;
    // One statement, one transaction: a few hundred checks take one sync.
    const QString rows = u'(' + checks.join(QStringLiteral("), (")) + u')';
    const QString sql = QStringLiteral("INSERT INTO Scheck (%1) VALUES %2").arg(columns, rows);
    QCOMPARE(rawExecError(tableFile(directory, ScheckFileName()), sql), QString());
}

// A checkbook of its own in directory (made when missing): the default
// tables, the check types numbered from 1 in the order given, the checks.
inline void makeCheckbook(const QString &directory, const QStringList &types, const QStringList &checks)
{
    QVERIFY(QDir().mkpath(directory));
    CreateDefaultCheckbook(directory);
    const QString typeFile = directory + QStringLiteral("/SCHECKAR.DB");
    rawExec(typeFile, QStringLiteral("DELETE FROM Scheckar"));
    for (qsizetype i = 0; i < types.size(); ++i)
        rawExec(typeFile, QStringLiteral("INSERT INTO Scheckar (Scheck_art, Scheckart) VALUES (%1, '%2')")
                              .arg(i + 1)
                              .arg(types[i]));
    seedChecks(directory, checks);
}

// The check types of the checkbook in directory, "number|name" in order.
inline QStringList typesOf(const QString &directory)
{
    return rawRows(tableFile(directory, QStringLiteral("SCHECKAR.DB")),
                   QStringLiteral("SELECT Scheck_art, Scheckart FROM Scheckar ORDER BY Scheck_art"));
}

// The number of checks in the checkbook in directory.
inline int checkCount(const QString &directory)
{
    return rawRows(tableFile(directory, ScheckFileName()), QStringLiteral("SELECT COUNT(*) FROM Scheck"))
        .value(0)
        .toInt();
}

class WholeProgram {
public:
    // What the program directory holds before the test adds its own.
    enum class Files {
        DefaultCheckbook, // the default checkbook, unless the directory has one
        Nothing,          // what the test puts there, if anything
    };

    // The program directory is the temporary directory itself, a directory
    // under it (relative), or the one given (absolute).
    explicit WholeProgram(Files files = Files::DefaultCheckbook, const QString &directory = QString())
        : programDirectory(directory.isEmpty() ? dir.path()
                           : QDir::isAbsolutePath(directory) ? directory
                                                             : dir.filePath(directory)),
          checkbookDirectory(programDirectory)
    {
        if (files == Files::DefaultCheckbook && !QFileInfo::exists(programDirectory + u'/' + ScheckFileName())) {
            QDir().mkpath(programDirectory);
            CreateDefaultCheckbook(programDirectory);
        }
        SetConfirmHook([this](QWidget *, const QString &question) {
            questions << question;
            return deleteAnswer;
        });
    }

    virtual ~WholeProgram()
    {
        if (program)
            program->Hauptfenster->hide();
        program.reset();
        SetConfirmHook({});
    }

    WholeProgram(const WholeProgram &) = delete;
    WholeProgram &operator=(const WholeProgram &) = delete;

    // The test's own room for files and checkbooks; declared before every
    // path made from it.
    QTemporaryDir dir;
    const QString programDirectory;
    // The checkbook the program opens at its start; set it before start().
    QString checkbookDirectory;

    // Every message box asked for, in order; questions answered as set here.
    QList<MessageBoxRequest> boxes;
    MessageBoxAnswer questionAnswer = MessageBoxAnswer::Ja;       // "&Ja" / "&Nein"
    MessageBoxAnswer cancelQuestionAnswer = MessageBoxAnswer::Ja; // with "Abbrechen"
    void answerQuestions(MessageBoxAnswer answer) { questionAnswer = cancelQuestionAnswer = answer; }
    // Runs as each message box comes, before it is answered: for a test
    // that looks at the program at that moment.
    std::function<void(const MessageBoxRequest &)> onBox;
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const MessageBoxRequest &box : boxes)
            texts << box.text;
        return texts;
    }

    // Every delete question asked, in order, each answered with deleteAnswer.
    QStringList questions;
    bool deleteAnswer = true;

    std::unique_ptr<TalveroProgram> program;

    // Makes the program, its windows hidden, bound to the directories above
    // once its main window is shown.
    TalveroProgram &create()
    {
        program = std::make_unique<TalveroProgram>();
        program->Hauptfenster->hooks().setProgramDirectory = [this](AppState &state) {
            state.programDirectory = programDirectory;
            state.checkbookDirectory = checkbookDirectory;
        };
        return *program;
    }

    // Makes the program unless create() did, shows the main window and waits
    // until it is active; a main window that does not become active fails
    // the test.
    void start(Where at = Where::current())
    {
        if (!program)
            create();
        program->Hauptfenster->show();
        (void)waitForActive(program->Hauptfenster.get(), QStringLiteral("the main window"), at);
        // The open balance follows the window a moment later: a test starts
        // with it shown.
        QDeadlineTimer deadline(10000);
        while (program->Book->BalancePending() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    THauptfenster &main() { return *program->Hauptfenster; }
    HauptfensterData &data() { return program->Book->Hauptfenster; }
    QString file(const QString &name) const { return tableFile(checkbookDirectory, name); }
    QString checkFile() const { return file(ScheckFileName()); }

    // Checks written into the checkbook before the start (see seedChecks).
    void seed(const QStringList &checks, const QString &columns = CheckColumns)
    {
        seedChecks(checkbookDirectory, checks, columns);
    }

    // The rows of an SQL statement on the check table, as rawRows gives them;
    // without one, every field of the stored checks in the order they were
    // written.
    QStringList checks(const QString &sql) const { return rawRows(checkFile(), sql); }
    QStringList checks(const char *sql = "SELECT Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, "
                                         "Betrag, Scheck_art, Buchdatum FROM Scheck ORDER BY rowid") const
    {
        return checks(QString::fromUtf8(sql));
    }

    TEntryRow &row() { return *program->EntryRow; }
    TDBGrid &grid() { return *program->DBGrid1; }
    static QWidget *focus() { return QApplication::focusWidget(); }

    // Types text into whatever has the focus, key by key: each key goes to
    // the control that has the focus when it comes, as a user typing ahead
    // sees it.
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *target = focus();
            QVERIFY(target);
            // keyClick knows the keys of ASCII only; other letters come as
            // the text of a key without a code, as an input method gives them.
            if (c.unicode() < 128)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Types text, then Enter, and lets the queued focus moves happen.
    static void enter(const QString &text)
    {
        type(text);
        QWidget *target = focus();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // A whole check through the row with the Enter key alone, from the date
    // field on; the type list keeps its preset type 1, and its Enter saves
    // the check unless save is false.
    void typeCheck(const QString &date, const QString &number, const QString &purpose, const QString &amount,
                   const QString &booked, bool save = true)
    {
        QCOMPARE(focus(), static_cast<QWidget *>(row().DateEdit1));
        enter(date);
        QCOMPARE(focus(), static_cast<QWidget *>(row().DBEdit1));
        enter(number);
        enter(purpose);
        enter(amount);
        enter(booked);
        QCOMPARE(focus(), static_cast<QWidget *>(row().DBLookupCombo1));
        if (save)
            enter(QString());
    }

    // A click on the grid's row, through the window as a mouse gives it, so
    // that the press moves the focus before the grid sees it (and a right
    // click's context menu follows the press).
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        TDBGrid *view = program->DBGrid1;
        const QRect cell = view->visualRect(view->GridModel()->index(row, 2));
        QVERIFY(cell.isValid());
        QWidget *window = view->window();
        const QPoint at = view->viewport()->mapTo(window, cell.center());
        QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, at);
    }

    // The numbers and purposes of the checks as the register shows them, from
    // the top; the new check at the end shows as " ".
    QStringList gridRows()
    {
        TDBGridModel *model = program->DBGrid1->GridModel();
        const int number = model->ColumnOfField(QStringLiteral("Schecknummer"));
        const int purpose = model->ColumnOfField(QStringLiteral("Verwendungszweck"));
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, number).data().toString() + QStringLiteral(" ")
                    + model->index(r, purpose).data().toString();
        return rows;
    }

private:
    ScopedMessageBoxResponder m_responder{[this](const MessageBoxRequest &request) {
        boxes << request;
        if (onBox)
            onBox(request);
        switch (request.kind) {
        case MessageBoxKind::Question:
            return questionAnswer;
        case MessageBoxKind::QuestionWithCancel:
            return cancelQuestionAnswer;
        default:
            return MessageBoxAnswer::Ok;
        }
    }};
};

// The fixture of the register's flows: the question about a typed check
// that is not saved is answered "&Nein" unless a test says otherwise.
struct RegisterProgram : WholeProgram {
    explicit RegisterProgram(Files files = Files::DefaultCheckbook) : WholeProgram(files)
    {
        cancelQuestionAnswer = MessageBoxAnswer::Nein;
    }
};

} // namespace testsupport
