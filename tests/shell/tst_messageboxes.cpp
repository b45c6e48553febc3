// SPDX-License-Identifier: GPL-3.0-or-later
// The three message boxes as the user sees them, the answers they give, the
// test seam, and the error boundary that shows errors in the error box.
#include "base/errors.h"
#include "shell/errorboundary.h"
#include "shell/messageboxes.h"
#include "shell/settings.h"

#include "support/windows.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Checks the message boxes along two paths. Where a responder is installed, a Show or Ask call
// hands over its request and gets the answer back with no window to operate, and the test then
// examines the captured request or a box built from it. Where none is installed, the real box
// opens and a helper armed beforehand presses a key or closes it while the call is still waiting.
// The error boundary is tested through the same responder, so a caught exception shows up as a
// recorded request. It also depends on the application object made in main, whose notify() handles
// what escapes an event handler.
QStringList ButtonTexts(const QMessageBox &box)
{
    QStringList texts;
    const QList<QAbstractButton *> buttons = box.buttons();
    for (const QAbstractButton *button : buttons)
        texts << button->text();
    // Sorting makes the comparison independent of the order in which the box lists its buttons.
    // Expected lists must therefore be sorted too: "&Ja", "&Nein", "Abbrechen" is right because
    // "&" sorts before "A".
    texts.sort();
    return texts;
}

// An object whose handler raises whatever it is given, as a slot or an
// event handler of ours may.
class Thrower : public QObject {
public:
    // Must be set before a QEvent::User arrives, since calling an empty std::function throws
    // std::bad_function_call instead of the exception under test.
    std::function<void()> raise;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            // An exception leaves event() from here, so the event is reported as handled only when
            // raise returns normally.
            raise();
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once per row; initTestCase runs before them all.
class TestMessageBoxes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallErrorBox(); }

    void boxLooks_data()
    {
        // Enum values travel as int and are cast back in the test, so the columns need no metatype
        // for the enums.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<QString>("escapeButton");
        // The notice carries the file name of the running executable as its caption, so it is
        // worked out here and not written as a fixed string.
        const QString exe = QFileInfo(ExecutablePath()).fileName();
        QTest::newRow("error: Talvero, stop symbol, OK")
            << int(MessageBoxKind::Error) << QStringLiteral("Talvero") << int(QMessageBox::Critical)
            << QStringList{QStringLiteral("OK")} << QStringLiteral("OK") << QStringLiteral("OK");
        QTest::newRow("notice: executable name, no symbol, &OK")
            << int(MessageBoxKind::Notice) << exe << int(QMessageBox::NoIcon)
            << QStringList{QStringLiteral("&OK")} << QStringLiteral("&OK") << QStringLiteral("&OK");
        QTest::newRow("question: Information, &Ja on Enter, &Nein on Escape")
            << int(MessageBoxKind::Question) << QStringLiteral("Information") << int(QMessageBox::Information)
            << QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")} << QStringLiteral("&Ja")
            << QStringLiteral("&Nein");
        QTest::newRow("question with a way back: &Ja on Enter, Abbrechen on Escape")
            << int(MessageBoxKind::QuestionWithCancel) << QStringLiteral("Information")
            << int(QMessageBox::Information)
            << QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}
            << QStringLiteral("&Ja") << QStringLiteral("Abbrechen");
    }
    // The boxes that the functions show, caught before exec().
    void boxLooks()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QFETCH(QString, escapeButton);

        // Starts with an empty text so that a responder that is never called is noticed: in the
        // Notice row the kind alone would match, but the text comparison would fail.
        MessageBoxRequest seen{MessageBoxKind::Notice, QString(), QString()};
        {
            // Ok is returned even for the question kinds because the answer is ignored here. The
            // responder ends with this block, and seen outlives it, as the lambda writes through a
            // reference.
            ScopedMessageBoxResponder answer([&seen](const MessageBoxRequest &request) {
                seen = request;
                return MessageBoxAnswer::Ok;
            });
            switch (MessageBoxKind(kind)) {
            case MessageBoxKind::Error:
                ShowErrorBox(QStringLiteral("Text der Meldung"));
                break;
            case MessageBoxKind::Notice:
                ShowMessage(QStringLiteral("Text der Meldung"));
                break;
            case MessageBoxKind::Question:
                AskQuestion(QStringLiteral("Text der Meldung"));
                break;
            case MessageBoxKind::QuestionWithCancel:
                AskQuestionWithCancel(QStringLiteral("Text der Meldung"));
                break;
            }
        }
        QCOMPARE(int(seen.kind), kind);
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.text, QStringLiteral("Text der Meldung"));

        // Built from the captured request, so this ties together what the functions ask for and
        // what the user would see. With no parent, the unique_ptr alone owns the box.
        std::unique_ptr<QMessageBox> box = CreateMessageBox(seen, nullptr);
        QCOMPARE(box->windowTitle(), caption);
        QCOMPARE(box->text(), QStringLiteral("Text der Meldung"));
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(ButtonTexts(*box), buttons);
        // QVERIFY leaves the test when the pointer is null, which protects the dereference in the
        // next line.
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), defaultButton);
        QVERIFY(box->escapeButton());
        QCOMPARE(box->escapeButton()->text(), escapeButton);
    }

    // A text with markup is shown as it stands.
    void plainText()
    {
        std::unique_ptr<QMessageBox> box = CreateMessageBox(
            {MessageBoxKind::Error, QStringLiteral("Talvero"), QStringLiteral("<b>C:\\SCHECK</b> & Co")}, nullptr);
        // With Qt's default, AutoText, a text such as "<b>C:\SCHECK</b>" would be taken for rich
        // text and its tags would vanish from the message.
        QCOMPARE(box->textFormat(), Qt::PlainText);
    }

    // The real question boxes, answered by keys and by their close box: the
    // plain question knows no way back, the one with "Abbrechen" takes
    // Escape and the close box as it.
    void questionAnswers_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter presses Ja") << false << QStringLiteral("enter") << int(MessageBoxAnswer::Ja);
        QTest::newRow("Escape presses Nein") << false << QStringLiteral("escape") << int(MessageBoxAnswer::Nein);
        QTest::newRow("Alt+N presses Nein") << false << QStringLiteral("alt-n") << int(MessageBoxAnswer::Nein);
        // For the plain question Escape and the close box differ: Escape gives Nein, while close()
        // gives Closed, so a caller can tell a refusal from a dismissed box.
        QTest::newRow("close box is not Nein") << false << QStringLiteral("close") << int(MessageBoxAnswer::Closed);
        QTest::newRow("with cancel: Enter presses Ja") << true << QStringLiteral("enter") << int(MessageBoxAnswer::Ja);
        QTest::newRow("with cancel: Alt+N presses Nein")
            << true << QStringLiteral("alt-n") << int(MessageBoxAnswer::Nein);
        QTest::newRow("with cancel: Escape is Abbrechen")
            << true << QStringLiteral("escape") << int(MessageBoxAnswer::Abbrechen);
        QTest::newRow("with cancel: close box is Abbrechen")
            << true << QStringLiteral("close") << int(MessageBoxAnswer::Abbrechen);
    }
    void questionAnswers()
    {
        QFETCH(bool, withCancel);
        QFETCH(QString, action);
        QFETCH(int, expected);
        const QString question = QStringLiteral("Möchten Sie wirklich Talvero beenden?");
        // The access key of "&Nein" is a shortcut: it works only once the box
        // is the active window.
        testsupport::WhenActive answer(
            testsupport::messageBoxWithText(question),
            [action](QWidget *box) {
                // Any action other than the three named ones falls through to close(), so a
                // misspelled string in the table would test the close box.
                if (action == QStringLiteral("enter"))
                    QTest::keyClick(box, Qt::Key_Return);
                else if (action == QStringLiteral("escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (action == QStringLiteral("alt-n"))
                    QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
                else
                    box->close();
            },
            QStringLiteral("box with the text \"%1\"").arg(question));
        // The call does not return until the box has ended, so the helper has to be in place
        // before it.
        const MessageBoxAnswer given = withCancel ? AskQuestionWithCancel(question) : AskQuestion(question);
        // If the helper did not act, the answer did not come from the action under test, and
        // comparing it would say nothing.
        if (!answer.ran())
            return;
        QCOMPARE(int(given), expected);
    }

    // Escape and the close box end the error box and the notice alike.
    void singleButtonBoxesClose()
    {
        {
            // The inner block ends this helper before the one for the notice is made.
            testsupport::WhenActive escape(
                testsupport::messageBoxWithText(QStringLiteral("Fehler")),
                [](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); },
                QStringLiteral("box with the text \"Fehler\""));
            ShowErrorBox(QStringLiteral("Fehler"));
            if (!escape.ran())
                return;
        }
        testsupport::WhenActive closeBox(
            testsupport::messageBoxWithText(QStringLiteral("Hinweis")), [](QWidget *box) { box->close(); },
            QStringLiteral("box with the text \"Hinweis\""));
        ShowMessage(QStringLiteral("Hinweis"));
        if (!closeBox.ran())
            return;
        // Both calls have returned by now, so a modal widget still active would be a box left
        // open.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void responderIsRestored()
    {
        int outer = 0;
        ScopedMessageBoxResponder first([&outer](const MessageBoxRequest &) {
            ++outer;
            return MessageBoxAnswer::Nein;
        });
        {
            ScopedMessageBoxResponder second([](const MessageBoxRequest &) { return MessageBoxAnswer::Ja; });
            // The inner responder answers alone: outer stays 0 here and becomes 1 with the next
            // question, once the block has ended and the first responder is back.
            QCOMPARE(AskQuestion(QStringLiteral("?")), MessageBoxAnswer::Ja);
        }
        QCOMPARE(AskQuestion(QStringLiteral("?")), MessageBoxAnswer::Nein);
        QCOMPARE(outer, 1);
    }

    // A responder that puts another one in its place goes on running whole:
    // what it captured lives until it returns.
    void responderReplacesItself()
    {
        // SetMessageBoxResponder has no scope that undoes it. This scoped responder encloses the
        // test so that the replacements made below do not stay in force for later tests.
        ScopedMessageBoxResponder outer([](const MessageBoxRequest &) { return MessageBoxAnswer::Ok; });
        auto token = std::make_shared<int>(1);
        const std::weak_ptr<int> watch = token;
        bool aliveAfterReplacing = false;
        // The token is moved in, which leaves the responder's captures holding the only strong
        // reference. The weak watch thus expires exactly when the last copy of the responder is
        // destroyed.
        SetMessageBoxResponder([token = std::move(token), &watch, &aliveAfterReplacing](const MessageBoxRequest &) {
            SetMessageBoxResponder([](const MessageBoxRequest &) { return MessageBoxAnswer::Ja; });
            // Read after the replacement but inside the replaced responder: had its captures been
            // destroyed by then, watch would already have expired.
            aliveAfterReplacing = !watch.expired();
            return MessageBoxAnswer::Nein;
        });
        // The question in progress still gets Nein from the replaced responder. Only afterwards is
        // the token gone, and the next question gets Ja from the new one.
        QCOMPARE(AskQuestion(QStringLiteral("?")), MessageBoxAnswer::Nein);
        QVERIFY(aliveAfterReplacing);
        QVERIFY(watch.expired());
        QCOMPARE(AskQuestion(QStringLiteral("?")), MessageBoxAnswer::Ja);
    }

    void boundary_data()
    {
        // The number selects a case of the switch in boundary(), and 5 reaches its default, which
        // throws an int.
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<QString>("text");
        // The empty text is a filler: with boxShown false, the text is not compared.
        QTest::newRow("silent abort shows nothing") << 0 << false << QString();
        QTest::newRow("error with message") << 1 << true << QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar");
        QTest::newRow("conversion error") << 2 << true << QStringLiteral("'31.02.1997' ist kein gültiges Datum");
        QTest::newRow("input/output error") << 3 << true << QStringLiteral("Die Datei kann nicht geschrieben werden.");
        QTest::newRow("standard exception") << 4 << true << QStringLiteral("kaputt");
        QTest::newRow("anything else") << 5 << true << QStringLiteral("Unbekannter Fehler.");
    }
    // Both sides of the boundary: a guarded handler and an exception that
    // reaches the application's notify().
    void boundary()
    {
        QFETCH(int, which);
        QFETCH(bool, boxShown);
        QFETCH(QString, text);
        // Captures by value, so the copy given to the Thrower below stands on its own.
        const std::function<void()> raise = [which, text] {
            switch (which) {
            case 0:
                throw EAbort();
            case 1:
                throw Exception(text);
            case 2:
                throw EConvertError(text);
            case 3:
                throw EInOutError(text);
            case 4:
                throw std::runtime_error("kaputt");
            default:
                throw 42;
            }
        };

        QList<MessageBoxRequest> boxes;
        ScopedMessageBoxResponder answer([&boxes](const MessageBoxRequest &request) {
            boxes << request;
            return MessageBoxAnswer::Ok;
        });

        bool after = false;
        // RunGuarded returns false for every kind of exception in the table, including the silent
        // abort that shows no box. The flag after proves that the guarded code stopped at the
        // throw.
        QVERIFY(!RunGuarded([&] {
            raise();
            after = true;
        }));
        QVERIFY(!after);
        QCOMPARE(boxes.size(), boxShown ? 1 : 0);
        if (boxShown) {
            QCOMPARE(int(boxes.at(0).kind), int(MessageBoxKind::Error));
            QCOMPARE(boxes.at(0).caption, QStringLiteral("Talvero"));
            QCOMPARE(boxes.at(0).text, text);
        }

        // Empties the list so that the second half counts its own box and not the one from
        // RunGuarded.
        boxes.clear();
        Thrower thrower;
        thrower.raise = raise;
        QEvent event(QEvent::User);
        // sendEvent delivers through the application's notify() before it returns, so the result
        // can be checked at once. It does not take ownership, which is why the event may live on
        // the stack.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(boxes.size(), boxShown ? 1 : 0);
        if (boxShown)
            QCOMPARE(boxes.at(0).text, text);
    }

    void guardedSlot()
    {
        QList<MessageBoxRequest> boxes;
        ScopedMessageBoxResponder answer([&boxes](const MessageBoxRequest &request) {
            boxes << request;
            return MessageBoxAnswer::Ok;
        });
        QPushButton button;
        // Qt does not support exceptions passing through its signal emission, so the wrapper has
        // to catch this one inside the slot.
        QObject::connect(&button, &QPushButton::clicked, &button,
                         Guarded([] { throw Exception(QStringLiteral("Schecknummer fehlt")); }));
        button.click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text, QStringLiteral("Schecknummer fehlt"));
        // The counterpart to boundary(): a callable that returns normally yields true.
        QVERIFY(RunGuarded([] {}));
    }
};

int main(int argc, char *argv[])
{
    // QTEST_MAIN would make a plain QApplication, whose notify() does not catch exceptions, and
    // the Thrower's would then escape from sendEvent. The application must also exist before any
    // widget is made.
    TalveroApplication app(argc, argv);
    TestMessageBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messageboxes.moc"
