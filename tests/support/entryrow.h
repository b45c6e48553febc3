// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program with the register's entry row at hand: typing into the
// focused control key by key as a user does, a whole check through the row
// with the Enter key alone, clicks on grid rows through the window, and the
// checks read back from SCHECK.DB. The question about a typed check that is
// not saved is answered "&Nein" unless a test says otherwise.
//
//     RegisterProgram p;
//     p.start();
//     p.typeCheck("1.2.2026", "5", "Gas", "50", "");   // saved with Enter in the type list
//     RegisterProgram::enter("7");                     // into whatever has the focus, then Enter
#pragma once

#include "boundwidgets/dbgrid.h"
#include "boundwidgets/dbedit.h"
#include "boundwidgets/dblookupcombo.h"
#include "dateedit/dateedit.h"
#include "register/entryrow.h"

#include "support/wholeprogram.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

struct RegisterProgram : WholeProgram {
    explicit RegisterProgram(Files files = Files::DefaultCheckbook) : WholeProgram(files)
    {
        cancelQuestionAnswer = MessageBoxAnswer::Nein;
    }

    TEntryRow &row() { return *program->EntryRow; }
    TDBGrid &grid() { return *program->DBGrid1; }

    // Every field of the stored checks in the order they were written.
    QStringList checks(const char *sql = "SELECT Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, "
                                         "Betrag, Scheck_art, Buchdatum FROM Scheck ORDER BY rowid") const
    {
        return WholeProgram::checks(QString::fromUtf8(sql));
    }

    static QWidget *focus() { return QApplication::focusWidget(); }

    // Types text into whatever has the focus, key by key (each key goes to
    // the control that has the focus when it comes).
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
        QTest::keyClick(focus(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // A whole check through the row with the Enter key alone; the type list
    // keeps its preset type 1.
    void typeCheck(const QString &date, const QString &number, const QString &purpose, const QString &amount,
                   const QString &booked)
    {
        QCOMPARE(focus(), static_cast<QWidget *>(row().DateEdit1));
        enter(date);
        QCOMPARE(focus(), static_cast<QWidget *>(row().DBEdit1));
        enter(number);
        enter(purpose);
        enter(amount);
        enter(booked);
        QCOMPARE(focus(), static_cast<QWidget *>(row().DBLookupCombo1));
        enter(QString());
    }

    // A click on the grid's row, through the window as a mouse gives it, so
    // that the press moves the focus before the grid sees it.
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        TDBGrid *view = program->DBGrid1;
        const QRect cell = view->visualRect(view->GridModel()->index(row, 2));
        QVERIFY(cell.isValid());
        QWidget *window = view->window();
        const QPoint at = view->viewport()->mapTo(window, cell.center());
        QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, at);
    }
};

} // namespace testsupport
