// SPDX-License-Identifier: GPL-3.0-or-later
// The shared helpers of every layer: colour values, fonts, momentary focus
// losses, the translation of key presses into typed characters and the offer
// of a key to a control's key handler.
#include "ui/errorreport.h"
#include "ui/keys.h"
#include "ui/tcolor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <limits>

// Runs table-driven checks on four free functions: ColorFromTColor, TypedChar, OfferKey and
// IsMomentaryFocusLoss. Qt Test pairs each slot with the one of the same name ending in _data:
// that one runs first and fills the table, then the slot runs once per row and fetches its columns
// by name. Column names and types must therefore match between the two. Rows share no members, so
// their order does not matter. offerKey alone also installs an error hook, which it clears as its
// last step.
class TstUi : public QObject {
    Q_OBJECT
private slots:
    // Non-negative values are plain colours, negative ones stand for palette roles. The expected
    // roles are read from the running application's palette, so the table holds under any desktop
    // theme.
    void colourValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("expected");
        const QPalette p = QApplication::palette();
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        // The byte order is the reverse of Qt's 0xRRGGBB: 0x0000FF is red here. Only the three
        // single-colour rows can reveal swapped bytes, as black and 0xC0C0C0 read the same both
        // ways.
        QTest::newRow("red is the lowest byte") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("green is the second byte") << 0x00FF00 << QColor(0, 255, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("light grey scheme") << 0xC0C0C0 << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("clWindow is the window background") << clWindow << p.color(QPalette::Base);
        // The number in a row's name is the index n, and the value is -1 - n: index 4 is -5, index
        // 15 is -16.
        QTest::newRow("4 menu") << -5 << p.color(QPalette::Button);
        QTest::newRow("6 window frame") << -7 << p.color(QPalette::WindowText);
        QTest::newRow("7 menu text") << -8 << p.color(QPalette::WindowText);
        QTest::newRow("8 window text") << -9 << p.color(QPalette::Text);
        QTest::newRow("11 inactive border") << -12 << p.color(QPalette::Button);
        QTest::newRow("13 highlight") << -14 << p.color(QPalette::Highlight);
        QTest::newRow("14 highlighted text") << -15 << p.color(QPalette::HighlightedText);
        QTest::newRow("15 button face") << -16 << p.color(QPalette::Button);
        QTest::newRow("18 button text") << -19 << p.color(QPalette::ButtonText);
        QTest::newRow("unknown system colour: window background") << -200 << p.color(QPalette::Base);
        // Negating this value does not fit in 32 bits, whereas -1 - value does and gives
        // 2147483647, an unknown index that falls back to Base like -200.
        QTest::newRow("most negative value does not overflow")
            << std::numeric_limits<qint32>::min() << p.color(QPalette::Base);
    }
    void colourValues()
    {
        QFETCH(int, value);
        QFETCH(QColor, expected);
        QCOMPARE(ColorFromTColor(value), expected);
    }

    // One translation for every control: the rows where Windows types
    // another character than the plain key are the ones that matter.
    void typedCharacters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // The expected character as a number, where 0 means that the key types nothing.
        QTest::addColumn<int>("typed");
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << QStringLiteral("a") << int(u'a');
        QTest::newRow("umlaut") << int(Qt::Key_Adiaeresis) << 0 << QStringLiteral("ä") << 0xE4;
        QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << QStringLiteral("7")
                                      << int(u'7');
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << QStringLiteral("\r") << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringLiteral("\r")
                                      << 13;
        QTest::newRow("Ctrl+Enter types a line feed")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << QStringLiteral("\n") << 10;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << QStringLiteral("\b") << 8;
        // The event's text is empty here, so 127 has to come from the key and the modifier.
        QTest::newRow("Ctrl+Backspace types DEL")
            << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << QString() << 127;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << QString(QChar(27)) << 27;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << QStringLiteral("\t") << 9;
        QTest::newRow("Ctrl+A is its control character") << int(Qt::Key_A) << int(Qt::ControlModifier)
                                                         << QString(QChar(1)) << 1;
        // The text "5" must be dropped, so a printable text is no proof that a character is typed.
        QTest::newRow("Ctrl with a digit types nothing")
            << int(Qt::Key_5) << int(Qt::ControlModifier) << QStringLiteral("5") << 0;
        QTest::newRow("Alt+letter is the menu's") << int(Qt::Key_D) << int(Qt::AltModifier) << QStringLiteral("d")
                                                  << 0;
        // The same code 127 that Ctrl+Backspace types is refused here, so the character alone
        // cannot decide; the key counts too.
        QTest::newRow("X11 Delete with DEL as its text types nothing")
            << int(Qt::Key_Delete) << 0 << QString(QChar(127)) << 0;
        QTest::newRow("arrow") << int(Qt::Key_Left) << 0 << QString() << 0;
        // Without Ctrl or a known key a control character is dropped, while Escape's 27 and
        // Ctrl+A's 1 pass.
        QTest::newRow("control character as text") << int(Qt::Key_unknown) << 0 << QString(QChar(0x1f)) << 0;
    }
    void typedCharacters()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, typed);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(int(TypedChar(&event).unicode()), typed);
    }

    void offerKey_data()
    {
        QTest::addColumn<int>("action"); // 0 keep, 1 consume, 2 replace by 'x', 3 fail, 4 no hook
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("keyAfter");
        QTest::addColumn<int>("errors");
        QTest::newRow("kept: the widget goes on") << 0 << false << int(u'a') << 0;
        QTest::newRow("consumed") << 1 << true << 0 << 0;
        QTest::newRow("replaced: the widget goes on with the new key") << 2 << false << int(u'x') << 0;
        // The handler throws before it assigns the key, so the key stays 'a', yet the event counts
        // as consumed and one message is reported.
        QTest::newRow("failed: shown, and the widget does nothing") << 3 << true << int(u'a') << 1;
        QTest::newRow("no hook") << 4 << false << int(u'a') << 0;
    }
    void offerKey()
    {
        QFETCH(int, action);
        QFETCH(bool, consumed);
        QFETCH(int, keyAfter);
        QFETCH(int, errors);
        QStringList shown;
        // Collects messages in place of showing them. The lambda holds the list by reference, so
        // the hook is valid only during this call.
        SetErrorHook([&](QWidget *, const QString &message) { shown << message; });
        // Stays empty for action 4, which covers a control without a handler.
        TKeyPressEvent hook;
        if (action != 4) {
            hook = [action](QChar &key) {
                if (action == 1)
                    key = QChar(0);
                else if (action == 2)
                    key = u'x';
                else if (action == 3)
                    throw Exception(QStringLiteral("Falsch."));
            };
        }
        QLineEdit widget;
        QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // A new QKeyEvent starts out accepted. Ignoring it first means that an accepted event
        // afterwards is OfferKey's doing.
        event.ignore();
        QChar key = u'a';
        // The key is passed by reference: the handler's change comes back in it, and a 0 is what
        // marks the key as consumed.
        QCOMPARE(OfferKey(&widget, hook, &event, key), consumed);
        QCOMPARE(event.isAccepted(), consumed);
        QCOMPARE(int(key.unicode()), keyAfter);
        QCOMPARE(shown.size(), errors);
        SetErrorHook({});
    }

    // The loss is momentary when focus goes to another window, a popup or the menu bar, and real
    // when it moves by Tab, click, shortcut or code.
    void momentaryFocusLoss_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("momentary");
        QTest::newRow("another window") << int(Qt::ActiveWindowFocusReason) << true;
        QTest::newRow("a context menu") << int(Qt::PopupFocusReason) << true;
        QTest::newRow("Alt to the menu bar") << int(Qt::MenuBarFocusReason) << true;
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << false;
        QTest::newRow("a click") << int(Qt::MouseFocusReason) << false;
        QTest::newRow("a shortcut") << int(Qt::ShortcutFocusReason) << false;
        // This is the reason QWidget::setFocus() uses when called without an argument.
        QTest::newRow("the program") << int(Qt::OtherFocusReason) << false;
    }
    void momentaryFocusLoss()
    {
        QFETCH(int, reason);
        QFETCH(bool, momentary);
        QCOMPARE(IsMomentaryFocusLoss(Qt::FocusReason(reason)), momentary);
    }
};

// Creates the application object before any slot runs; the palette and the QLineEdit above depend
// on it.
QTEST_MAIN(TstUi)
#include "tst_ui.moc"
