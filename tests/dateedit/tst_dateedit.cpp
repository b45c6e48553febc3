// SPDX-License-Identifier: GPL-3.0-or-later
// The date edit field: what typing lets in, which part a click or the focus
// selects, what leaving the field commits, when OnDateChange fires, the
// button's place and what its click does.
#include "base/errors.h"
#include "dateedit/calpop.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"

#include "support/dateedittest.h"
#include "support/files.h"
#include "support/windows.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

// Clicks the field where the caret lands at the given index.
bool ClickAtCaret(QLineEdit *edit, int caret)
{
    // QLineEdit maps a point to a caret index but not the other way round, so the columns are
    // tried from the left. The first one that yields the index gets the click; false means that no
    // column does, for example for an index beyond the text.
    for (int x = 0; x < edit->width(); ++x) {
        const QPoint at(x, edit->height() / 2);
        if (edit->cursorPositionAt(at) == caret) {
            QTest::mouseClick(edit, Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

// Clicks a widget through its window, as the window system delivers a click:
// the press gives the focus before the widget sees it.
void ClickThroughWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    // The window takes the click in its own coordinates, so the widget's centre is translated
    // first. windowHandle() exists only for a window that has been created on the platform, which
    // is why the test window has to be shown before.
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// Runs the actions on the calendar popup once it is shown and active; set
// up before the click that opens it. Actions that leave it open close it
// with the result -99, so a stuck popup fails the test instead of hanging it.
[[nodiscard]] WhenActive WhenPopupOpens(std::function<void(TfrmCalPop *)> actions, Where at = Where::current())
{
    // The actions are moved into the callback because this function returns before the popup
    // opens. The returned object has to be kept until after the click, and a caller learns from
    // ran() whether the actions took place.
    return WhenActive(
        modalOfType<TfrmCalPop>(),
        [actions = std::move(actions)](QWidget *window) {
            // The condition above matches only modal windows of this type, which makes the
            // unchecked cast valid.
            auto *popup = static_cast<TfrmCalPop *>(window);
            actions(popup);
            if (popup->isVisible())
                popup->done(-99);
        },
        QStringLiteral("calendar popup"), at);
}

} // namespace

// Holds a window with the date field and a plain line edit, which serves as the place the focus
// moves to when a test leaves the field. Both are built anew for every test and every data row.
class TestDateEdit : public QObject {
    Q_OBJECT

private:
    QWidget *m_window = nullptr;
    TDateEdit *m_edit = nullptr;
    // Taking the focus here is how the tests make the field commit its text.
    QLineEdit *m_other = nullptr;
    QStringList m_changes; // the field's text at each OnDateChange
    QStringList m_errors;  // messages that reached the error box
    // Counts calls of the field's OnKeyPress in the tests that install a counting handler.
    int m_keyPresses = 0;

    // Gives the field the focus before writing the text, because entering selects the first part
    // and leaving may rewrite the text. Afterwards the given text is there, with nothing selected
    // and the caret at its end. A failed focus check ends only this helper, not the test that
    // called it.
    void focusEdit(const QString &text)
    {
        m_edit->setFocus();
        QVERIFY(m_edit->hasFocus());
        m_edit->setText(text);
        m_edit->setCursorPosition(static_cast<int>(text.size()));
    }

private Q_SLOTS:
    void init()
    {
        beginDateEditTest(m_errors);
        m_window = new QWidget;
        m_window->resize(300, 120);
        m_edit = new TDateEdit(m_window);
        m_edit->setGeometry(10, 10, 90, 21);
        m_other = new QLineEdit(m_window);
        m_other->setGeometry(10, 50, 90, 21);
        m_changes.clear();
        m_keyPresses = 0;
        // Installed before the window is shown, so the event of the first sizing is recorded;
        // firstSizingSetsNow() depends on it. Tests that count later events clear the list first.
        m_edit->OnDateChange = [this](QObject *sender) {
            QCOMPARE(sender, m_edit);
            m_changes << m_edit->text();
        };
        m_window->show();
        // Focus events reach the field only while its window is active, and nearly every test here
        // moves the focus.
        if (!waitForActive(m_window, QStringLiteral("the window of the date field")))
            return;
    }

    void cleanup()
    {
        // A test that expects a message has to clear the list after checking it; a message still
        // in the list fails the test here.
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        delete m_window;
        endDateEditTest();
    }

    // The format comes from the [intl] lines where they give one, otherwise from the locale; with
    // neither, the field falls back to M/d/yyyy and the slash.
    void regionalCopies_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("ini"); // the [intl] lines of intl.ini
        QTest::addColumn<QString>("expectedFormat");
        QTest::addColumn<QString>("expectedSeparator");
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("short format from the locale") << de << QString() << QStringLiteral("dd.MM.yyyy")
                                                      << QStringLiteral(".");
        QTest::newRow("no short format: the field's own default") << QLocale::c() << QString()
                                                                  << QStringLiteral("M/d/yyyy") << QStringLiteral("/");
        // The format is cut at 20 characters: the four of d.M. leave room for sixteen y.
        QTest::newRow("the file's format, cut to 20 characters, not to 15")
            << de << QStringLiteral("sShortDate=d.M.yyyyyyyyyyyyyyyyyyyy")
            << QStringLiteral("d.M.yyyyyyyyyyyyyyyy") << QStringLiteral(".");
        QTest::newRow("an empty format in the file is none")
            << QLocale::c() << QStringLiteral("sShortDate=\nsDate=") << QStringLiteral("M/d/yyyy") << QStringLiteral("/");
        // "-" writes dates that dd.MM.yyyy cannot read back: the numbers are
        // joined by the separator instead.
        QTest::newRow("only the first character of the separator")
            << de << QStringLiteral("sDate=-/") << QStringLiteral("dd-MM-yyyy") << QStringLiteral("-");
    }
    void regionalCopies()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, ini);
        QFETCH(QString, expectedFormat);
        QFETCH(QString, expectedSeparator);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("intl.ini"));
        // The section header is written even when the row has no lines, so those rows read an
        // existing file without entries.
        writeFile(path, "[intl]\n" + ini.toUtf8() + "\n");
        // Has to come before the field is built, because the field copies format and separator
        // from the settings when it is constructed.
        SetRegionalSettings(ReadRegionalSettings(locale, path));
        TDateEdit edit;
        QCOMPARE(edit.DateFormat, expectedFormat);
        QCOMPARE(edit.Separator, expectedSeparator);
        // This field has no parent and is never shown or sized, so its date stays at 0 and does
        // not become now.
        QCOMPARE(edit.Date, 0.0);
        // Read once: later changes of the settings leave the copies alone.
        SetRegionalSettings(RegionalSettings());
        QCOMPARE(edit.DateFormat, expectedFormat);
        QCOMPARE(edit.Separator, expectedSeparator);
    }

    void firstSizingSetsNow()
    {
        // The shown field was sized once: Date is now, with its time of day.
        QCOMPARE(m_edit->Date, EncodeDate(2026, 6, 15) + 14.5 / 24);
        QCOMPARE(m_edit->text(), QStringLiteral("15.06.2026"));
        // One entry only: showing the window sizes the field once, and the event comes after the
        // text has been written.
        QCOMPARE(m_changes, QStringList{QStringLiteral("15.06.2026")});
    }

    // Checks a few telling pixels of the picture in the resources, then that the button shows an
    // icon and no text.
    void buttonPicture()
    {
        const QPixmap pixmap(QStringLiteral(":/dateedit/CALPOPUP"));
        QCOMPARE(pixmap.size(), QSize(16, 16));
        const QImage image = pixmap.toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                     // background shows through
        QCOMPARE(image.pixel(3, 0) & 0xFFFFFF, 0x808080u);           // the sheet's outline
        QCOMPARE(image.pixel(6, 1) & 0xFFFFFF, 0xFFFFFFu);           // the sheet
        QCOMPARE(image.pixel(5, 3) & 0xFFFFFF, 0x000000u);           // a day dot
        QCOMPARE(image.pixel(3, 15) & 0xFFFFFF, 0x000000u);          // the arrow's point
        QVERIFY(!m_edit->Button->icon().isNull());
        QVERIFY(m_edit->Button->text().isEmpty());
    }

    // The button is as wide as the field is high and sits at the right end: for 90 x 21 its left
    // side is 90 - 21 = 69. A field higher than it is wide gives a negative position, 30 - 40 =
    // -10, and the button keeps its size.
    void buttonStaysSquare_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("button");
        QTest::newRow("90 x 21") << QSize(90, 21) << QRect(69, 0, 21, 21);
        QTest::newRow("97 x 23") << QSize(97, 23) << QRect(74, 0, 23, 23);
        QTest::newRow("taller than wide") << QSize(30, 40) << QRect(-10, 0, 40, 40);
    }
    void buttonStaysSquare()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, button);
        m_edit->resize(size);
        QCOMPARE(m_edit->Button->geometry(), button);
        QVERIFY(m_edit->Button->isVisible());
    }

    // Sizing fills in the current moment only while the date is 0. The second resize shows that a
    // date once set survives.
    void resizeWithoutDateSetsNow()
    {
        // A date of 0 stands for no date, and setting it empties the text.
        m_edit->SetDate(0);
        QCOMPARE(m_edit->text(), QString());
        m_edit->resize(120, 21);
        QCOMPARE(m_edit->Date, EncodeDate(2026, 6, 15) + 14.5 / 24);
        QCOMPARE(m_edit->text(), QStringLiteral("15.06.2026"));
        m_edit->SetDate(EncodeDate(1996, 12, 28));
        m_edit->resize(100, 21);
        QCOMPARE(m_edit->Date, EncodeDate(1996, 12, 28));
    }

    // Each row starts with the caret at the end of the initial text. The last column counts calls
    // of OnKeyPress, which among these keys come from Return and the keypad's Enter only.
    void keyFilter_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("keyPresses");

        QTestEventList digits;
        digits.addKeyClicks(QStringLiteral("2812"));
        QTest::newRow("digits go in") << QString() << digits << QStringLiteral("2812") << 0;

        QTestEventList separators;
        separators.addKeyClicks(QStringLiteral("1.2.3.4"));
        QTest::newRow("the separator goes in every time") << QString() << separators
                                                          << QStringLiteral("1.2.3.4") << 0;

        QTestEventList others;
        // Only the digits 1 and 2 pass. Slash and minus are dropped because the separator in force
        // here is the dot.
        others.addKeyClicks(QStringLiteral("1a -/,x2"));
        QTest::newRow("letters, space, minus and other separators are dropped")
            << QString() << others << QStringLiteral("12") << 0;

        QTestEventList backspace;
        backspace.addKeyClick(Qt::Key_Backspace);
        backspace.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("backspace deletes") << QStringLiteral("28.12.") << backspace
                                           << QStringLiteral("28.1") << 0;

        // In 1234 two moves left put the caret before the 3, so the 9 makes 12934. Home and Delete
        // then remove the 1, which leaves 2934.
        QTestEventList navigation;
        navigation.addKeyClick(Qt::Key_Left);
        navigation.addKeyClick(Qt::Key_Left);
        navigation.addKeyClick(Qt::Key_9);
        navigation.addKeyClick(Qt::Key_Home);
        navigation.addKeyClick(Qt::Key_Delete);
        QTest::newRow("navigation and Delete stay the edit's") << QStringLiteral("1234") << navigation
                                                               << QStringLiteral("2934") << 0;


        // If Ctrl+A selected the text, the 5 would replace it and leave just 5. The expected 12345
        // shows that nothing was selected.
        QTestEventList selectAll;
        selectAll.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        selectAll.addKeyClick(Qt::Key_5);
        QTest::newRow("Ctrl+A is a control character and dropped")
            << QStringLiteral("1234") << selectAll << QStringLiteral("12345") << 0;

        QTestEventList alt;
        alt.addKeyClick(Qt::Key_2, Qt::AltModifier);
        QTest::newRow("Alt with a digit types nothing") << QStringLiteral("1") << alt
                                                        << QStringLiteral("1") << 0;

        QTestEventList enter;
        enter.addKeyClick(Qt::Key_Return);
        enter.addKeyClick(Qt::Key_Enter);
        QTest::newRow("Return and keypad Enter reach the key-press event")
            << QStringLiteral("28") << enter << QStringLiteral("28") << 2;

        QTestEventList ctrlEnter;
        ctrlEnter.addKeyClick(Qt::Key_Return, Qt::ControlModifier);
        QTest::newRow("Ctrl+Enter types a line feed and is dropped") << QStringLiteral("28") << ctrlEnter
                                                                     << QStringLiteral("28") << 0;

        // A line edit would normally delete the word before the caret on Ctrl+Backspace. End makes
        // sure that the caret is behind the 28, so such a deletion would show.
        QTestEventList ctrlBackspace;
        ctrlBackspace.addKeyClick(Qt::Key_End);
        ctrlBackspace.addKeyClick(Qt::Key_Backspace, Qt::ControlModifier);
        QTest::newRow("Ctrl+Backspace types DEL and is dropped") << QStringLiteral("28") << ctrlBackspace
                                                                 << QStringLiteral("28") << 0;
    }
    void keyFilter()
    {
        QFETCH(QString, initial);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, expected);
        QFETCH(int, keyPresses);
        // Return and keypad Enter both have to arrive as a carriage return, so a handler need not
        // tell the two keys apart.
        m_edit->OnKeyPress = [this, sender = m_edit](QChar &key) {
            QCOMPARE(sender, m_edit);
            QCOMPARE(key, QChar(u'\r'));
            ++m_keyPresses;
        };
        focusEdit(initial);
        keys.simulate(m_edit);
        QCOMPARE(m_edit->text(), expected);
        QCOMPARE(m_keyPresses, keyPresses);
    }

    // Keys as X11 delivers them, with the character the key types as its
    // text: the Delete key comes with DEL (127), which is no typed character
    // but the edit's own key.
    void keysWithTheirCharacter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("expected");
        // The text that X11 sends along with the Delete key. A filter that looked at the character
        // alone would drop it as a control character, and the key would do nothing.
        const QString del(QChar(0x7f));
        QTest::newRow("Delete deletes after the caret") << int(Qt::Key_Delete) << int(Qt::NoModifier) << del
                                                        << QStringLiteral("134");
        QTest::newRow("a digit from the keypad goes in") << int(Qt::Key_7) << int(Qt::KeypadModifier)
                                                         << QStringLiteral("7") << QStringLiteral("17234");
        QTest::newRow("Ctrl with a digit types nothing") << int(Qt::Key_5) << int(Qt::ControlModifier)
                                                         << QStringLiteral("5") << QStringLiteral("1234");
        QTest::newRow("a control character is dropped") << int(Qt::Key_unknown) << int(Qt::NoModifier)
                                                         << QString(QChar(0x1f)) << QStringLiteral("1234");
    }
    void keysWithTheirCharacter()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, character);
        QFETCH(QString, expected);
        m_edit->OnKeyPress = [this](QChar &) { ++m_keyPresses; };
        focusEdit(QStringLiteral("1234"));
        // With the caret after the 1, Delete removes the 2 and gives 134, while an inserted 7
        // gives 17234.
        m_edit->setCursorPosition(1);
        // QTest::keyClick would work out the text from the key by itself. sendKeyEvent takes key
        // and text separately, which is what these rows need.
        QTest::sendKeyEvent(QTest::Click, m_edit, Qt::Key(key), character, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_edit->text(), expected);
        // Neither Delete nor a digit nor a dropped character reaches OnKeyPress.
        QCOMPARE(m_keyPresses, 0);
    }

    void enterConsumedOrPassedOn_data()
    {
        QTest::addColumn<bool>("consume");
        QTest::newRow("consumed by the handler") << true;
        QTest::newRow("left to the edit") << false;
    }
    void enterConsumedOrPassedOn()
    {
        QFETCH(bool, consume);
        // The key is passed by reference, so the handler can consume it by setting it to the null
        // character. The line edit then never sees the key and does not emit returnPressed.
        m_edit->OnKeyPress = [consume](QChar &key) {
            if (consume)
                key = QChar();
        };
        int returns = 0;
        connect(m_edit, &QLineEdit::returnPressed, this, [&returns] { ++returns; });
        focusEdit(QStringLiteral("28.12.1996"));
        QTest::keyClick(m_edit, Qt::Key_Return);
        QCOMPARE(returns, consume ? 0 : 1);
    }

    // A QLineEdit claims Ctrl+A for its own Select All when Qt asks it about a shortcut, and then
    // an action with the same keys does not fire. The date field has to let the keys go, so the
    // window's action runs once and the text stays as it is.
    void ctrlLetterReachesWindowShortcut()
    {
        QAction action(m_window);
        action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        m_window->addAction(&action);
        int triggered = 0;
        connect(&action, &QAction::triggered, this, [&triggered] { ++triggered; });
        focusEdit(QStringLiteral("1234"));
        QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(triggered, 1);
        QCOMPARE(m_edit->text(), QStringLiteral("1234"));
    }

    // Separators count from 1, so in 28.12.1996 they are at 3 and 6. A caret up to the first
    // position means the day, up to the second the month, and beyond it the year: caret 3 is still
    // the day, 4 to 6 the month, 7 to 10 the year. The click then selects the digits of that part.
    void partFromClick_data()
    {
        // second: SecondSeparatorPos before the click, left by earlier texts.
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("selected");
        const QString d = QStringLiteral("28.12.1996");
        QTest::newRow("start: day") << 0 << d << 0 << 1 << QStringLiteral("28");
        QTest::newRow("before the first separator: day") << 0 << d << 2 << 1 << QStringLiteral("28");
        QTest::newRow("after the first separator: still day") << 0 << d << 3 << 1 << QStringLiteral("28");
        QTest::newRow("inside the month") << 0 << d << 4 << 2 << QStringLiteral("12");
        QTest::newRow("after the second separator: month") << 0 << d << 6 << 2 << QStringLiteral("12");
        QTest::newRow("inside the year") << 0 << d << 7 << 3 << QStringLiteral("1996");
        QTest::newRow("end: year") << 0 << d << 10 << 3 << QStringLiteral("1996");
        // Without a separator the position of the first one is 0, so caret 0 counts as part 1 and
        // any caret behind it as part 3. The whole text is selected in both cases.
        QTest::newRow("no separator, at the start: everything") << 0 << QStringLiteral("281296") << 0 << 1
                                                                << QStringLiteral("281296");
        QTest::newRow("no separator, inside: everything") << 0 << QStringLiteral("281296") << 3 << 3
                                                          << QStringLiteral("281296");
        // The second separator's position stays at 6 from the earlier text;
        // the selection it names is clamped to the shorter text.
        QTest::newRow("stale second separator: clamped") << 6 << QStringLiteral("1.1") << 3 << 2
                                                         << QStringLiteral("1");
    }
    void partFromClick()
    {
        QFETCH(int, second);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, part);
        QFETCH(QString, selected);
        focusEdit(text);
        // Set after the text and directly before the click, so the click meets exactly this value.
        // In the last row caret 3 lies behind the only separator at 2 but not beyond the old 6, so
        // the month is chosen.
        m_edit->SecondSeparatorPos = static_cast<qint16>(second);
        // Fails the test when no point of the field leads to the wanted caret, as would happen
        // with a font too wide for the text to fit.
        QVERIFY(ClickAtCaret(m_edit, caret));
        QCOMPARE(m_edit->CurrentPart, part);
        QCOMPARE(m_edit->selectedText(), selected);
    }

    void enteringSelectsFirstPart_data()
    {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("by Tab") << Qt::TabFocusReason;
        QTest::newRow("from code") << Qt::OtherFocusReason;
    }
    // Entering selects the day whatever part was current before; the 3 written to CurrentPart
    // makes a missing reset visible.
    void enteringSelectsFirstPart()
    {
        QFETCH(Qt::FocusReason, reason);
        int enters = 0;
        m_edit->OnEnter = [&enters](QObject *) { ++enters; };
        // The focus has to be elsewhere for setFocus() to count as entering. The text is written
        // after that move, so a commit on leaving cannot alter it.
        m_other->setFocus();
        m_edit->setText(QStringLiteral("28.12.1996"));
        m_edit->CurrentPart = 3;
        m_edit->setFocus(reason);
        QCOMPARE(enters, 1);
        QCOMPARE(m_edit->CurrentPart, 1);
        QCOMPARE(m_edit->selectedText(), QStringLiteral("28"));
    }

    // Leaving reads the typed text: a date is stored and rewritten in the field's format, a day
    // and month get the current year, an empty text becomes now, and anything else is refused with
    // the old date kept. The focus returns to the field in the last two cases.
    void commitOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("date");
        QTest::addColumn<bool>("focusBack");
        QTest::addColumn<bool>("startAtNow"); // Date already holds this very moment
        QTest::addColumn<bool>("refused");    // no date: the message, the typed text stays
        const double now = EncodeDate(2026, 6, 15) + 14.5 / 24;
        const double before = EncodeDate(2000, 1, 1);
        QTest::newRow("valid") << QStringLiteral("28.12.1996") << QStringLiteral("28.12.1996")
                               << EncodeDate(1996, 12, 28) << false << false << false;
        QTest::newRow("valid, rewritten in the format") << QStringLiteral("1.2.96") << QStringLiteral("01.02.1996")
                                                        << EncodeDate(1996, 2, 1) << false << false << false;
        QTest::newRow("day and month: this year") << QStringLiteral("1.1") << QStringLiteral("01.01.2026")
                                                  << EncodeDate(2026, 1, 1) << false << false << false;
        QTest::newRow("day and month with final separator: this year")
            << QStringLiteral("28.12.") << QStringLiteral("28.12.2026") << EncodeDate(2026, 12, 28) << false << false
            << false;
        QTest::newRow("empty: now, focus back") << QString() << QStringLiteral("15.06.2026") << now << true << false
                                                << false;
        // Storing the same moment again changes no date and fires no event, but the empty text
        // must still be replaced by today's.
        QTest::newRow("empty while Date is now: the text is today's all the same")
            << QString() << QStringLiteral("15.06.2026") << now << true << true << false;
        QTest::newRow("no such day: refused") << QStringLiteral("31.02.1997") << QStringLiteral("31.02.1997")
                                              << before << true << false << true;
        // A run of digits is not split into day, month and year: without separators it is no date.
        QTest::newRow("digits without separators: refused") << QStringLiteral("030425") << QStringLiteral("030425")
                                                            << before << true << false << true;
        QTest::newRow("no such day while Date is now: refused")
            << QStringLiteral("32.1.2026") << QStringLiteral("32.1.2026") << now << true << true << true;
    }
    void commitOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(double, date);
        QFETCH(bool, focusBack);
        QFETCH(bool, startAtNow);
        QFETCH(bool, refused);
        QStringList exits;
        m_edit->OnExit = [this, &exits](QObject *) { exits << m_edit->text(); };
        // Where this is skipped the date is still the moment set when the field was first sized,
        // which is what the startAtNow rows need.
        if (!startAtNow)
            m_edit->SetDate(EncodeDate(2000, 1, 1));
        // SetDate above fires the event as well, so the list is emptied to count only what leaving
        // causes.
        m_changes.clear();
        focusEdit(typed);
        m_other->setFocus();
        // The exit event comes first and sees the typed text.
        QCOMPARE(exits, QStringList{typed});
        QCOMPARE(m_edit->text(), text);
        QCOMPARE(m_edit->Date, date);
        // One event exactly when the stored date changes: none when it already was this moment,
        // none when the text was refused.
        QCOMPARE(m_changes.size(), startAtNow || refused ? 0 : 1);
        // The focus comes back through the event loop and not within setFocus(), so the test waits
        // for it. In the other rows the pending events are processed first, so that a return which
        // should not happen would show.
        if (focusBack) {
            QTRY_VERIFY(m_edit->hasFocus());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(m_other->hasFocus());
        }
        if (refused) {
            // The message may also arrive only through the event loop. It is cleared after the
            // check because cleanup() accepts no leftover messages.
            QTRY_COMPARE(m_errors, QStringList{QStringLiteral("'%1' ist kein gültiges Datum").arg(typed)});
            m_errors.clear();
            QCOMPARE(m_edit->selectedText(), typed);
            QCOMPARE(m_edit->text(), typed);
            // Lets everything still queued run, to show that the return of the focus does not lead
            // to a second refusal and a second message.
            runQueuedWork();
            QVERIFY(m_edit->hasFocus());
            QCOMPARE(m_errors, QStringList());
        }
    }

    // For a key that would leave the field: a text that is no date is
    // refused before the focus moves; a date or an empty text passes.
    void checkText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a date") << QStringLiteral("5.3.") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks") << QStringLiteral("  ") << true;
        // What remains of 15/3/25 when the key filter drops the slashes.
        QTest::newRow("slash discarded") << QStringLiteral("15325") << false;
        QTest::newRow("no such day") << QStringLiteral("32.1.2026") << false;
    }
    void checkText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        focusEdit(typed);
        QCOMPARE(m_edit->CheckText(), accepted);
        QVERIFY(m_edit->hasFocus());
        QCOMPARE(m_edit->text(), typed);
        if (accepted) {
            QCOMPARE(m_errors, QStringList());
            return;
        }
        // Compared without waiting: unlike on leaving, the message is there as soon as CheckText()
        // returns. The refused text is selected, so typing replaces it.
        QCOMPARE(m_errors, QStringList{QStringLiteral("'%1' ist kein gültiges Datum").arg(typed)});
        m_errors.clear();
        QCOMPARE(m_edit->selectedText(), typed);
    }

    void noCommitWhenTheWindowLosesFocus()
    {
        // There is no 31 February, so a commit would be refused with a message. The unchanged text
        // and the empty error list that cleanup() requires show that none took place.
        focusEdit(QStringLiteral("31.02"));
        QWidget otherWindow;
        otherWindow.show();
        otherWindow.activateWindow();
        if (!waitForActive(&otherWindow, QStringLiteral("the other window")))
            return;
        QCOMPARE(m_edit->text(), QStringLiteral("31.02"));
        m_window->activateWindow();
        if (!waitForActive(m_window, QStringLiteral("the window of the date field")))
            return;
        // Coming back is no new entering: the caret stays where it was.
        QVERIFY(m_edit->hasFocus());
        QCOMPARE(m_edit->text(), QStringLiteral("31.02"));
        // Entering would have selected the day, so the missing selection shows that the return of
        // the window was not treated as entering.
        QVERIFY(!m_edit->hasSelectedText());
    }

    void noCommitWhileTheMenuBarHasTheKeys()
    {
        // Alt hands the keys to the menu bar and Escape gives them back, both
        // with the menu bar as the reason: the field was never left.
        auto *menuBar = new QMenuBar(m_window);
        menuBar->addMenu(QStringLiteral("&Datei"));
        // A child added to a window that is already visible starts out hidden, and a hidden widget
        // cannot take the focus.
        menuBar->show();
        int exits = 0;
        m_edit->OnExit = [&exits](QObject *) { ++exits; };
        focusEdit(QStringLiteral("3.1"));
        menuBar->setFocus(Qt::MenuBarFocusReason);
        QVERIFY(menuBar->hasFocus());
        // Gives a queued return of the focus the chance to run; the menu bar has to keep the keys.
        QCoreApplication::processEvents();
        QVERIFY(menuBar->hasFocus());
        QCOMPARE(m_edit->text(), QStringLiteral("3.1"));
        m_edit->setFocus(Qt::MenuBarFocusReason);
        QCOMPARE(exits, 0);
        QCOMPARE(m_edit->text(), QStringLiteral("3.1"));
        // Getting the keys back from the menu bar does not select the day, as entering would.
        QVERIFY(!m_edit->hasSelectedText());
        // A real move afterwards still commits.
        m_other->setFocus();
        QCOMPARE(exits, 1);
        QCOMPARE(m_edit->text(), QStringLiteral("03.01.2026"));

        // A click on another control while the menu bar has the keys leaves
        // the field without the keys coming back to it first.
        focusEdit(QStringLiteral("1.2.96"));
        menuBar->setFocus(Qt::MenuBarFocusReason);
        // The focus goes from the menu bar to the other control, so the field gets no focus event
        // at this moment. It still has to fire OnExit and commit its text.
        m_other->setFocus(Qt::MouseFocusReason);
        QCOMPARE(exits, 2);
        QCOMPARE(m_edit->text(), QStringLiteral("01.02.1996"));
        QCoreApplication::processEvents();
        QVERIFY(m_other->hasFocus());
    }

    // OnDateChange follows the stored date and not the text: it fires when the new value differs
    // from the old one, time of day included.
    void dateChangeEvent_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<double>("date");
        const double day = EncodeDate(1996, 12, 28);
        QTest::newRow("leaving with the committed text: none")
            << QStringLiteral("commit same") << QStringList() << day;
        // The date is still now, with 14:30 in it. Leaving reads the text 15.06.2026 as the bare
        // day, which is another value, so the event fires although the text looks the same.
        QTest::newRow("leaving after now: the whole day differs")
            << QStringLiteral("commit after now") << QStringList{QStringLiteral("15.06.2026")}
            << EncodeDate(2026, 6, 15);
        QTest::newRow("SetDate with the same value: none") << QStringLiteral("set same") << QStringList() << day;
        QTest::newRow("SetDate(0) empties the text") << QStringLiteral("set zero") << QStringList{QString()} << 0.0;
        QTest::newRow("writing Text leaves Date") << QStringLiteral("write text") << QStringList() << day;
    }
    void dateChangeEvent()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, changes);
        QFETCH(double, date);
        // The excepted row needs the moment that the first sizing stored.
        if (action != QLatin1String("commit after now"))
            m_edit->SetDate(EncodeDate(1996, 12, 28));
        m_changes.clear();
        // Covers both commit rows: the field is entered with the text it already shows and left
        // again, so only the stored date decides about the event.
        if (action.startsWith(QLatin1String("commit"))) {
            focusEdit(m_edit->text());
            m_other->setFocus();
        } else if (action == QLatin1String("set same")) {
            m_edit->SetDate(EncodeDate(1996, 12, 28));
        } else if (action == QLatin1String("set zero")) {
            m_edit->SetDate(0);
        } else {
            m_edit->setText(QStringLiteral("01.01.2001"));
        }
        QCOMPARE(m_changes, changes);
        QCOMPARE(m_edit->Date, date);
    }

    // OnChange tells the user's changes of the text from those of code and
    // of the commit on leaving.
    void userChangeEvent_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("changes");
        QTest::newRow("typing a digit") << QStringLiteral("type") << 1;
        QTest::newRow("Backspace") << QStringLiteral("backspace") << 1;
        QTest::newRow("a dropped letter") << QStringLiteral("letter") << 0;
        QTest::newRow("text written by code") << QStringLiteral("write text") << 0;
        QTest::newRow("SetDate") << QStringLiteral("set date") << 0;
        QTest::newRow("commit on leaving") << QStringLiteral("commit") << 0;
        QTest::newRow("another day from the calendar") << QStringLiteral("calendar day") << 1;
        QTest::newRow("the same day from the calendar") << QStringLiteral("calendar same") << 0;
        QTest::newRow("calendar closed with Escape") << QStringLiteral("calendar escape") << 0;
    }
    void userChangeEvent()
    {
        QFETCH(QString, action);
        QFETCH(int, changes);
        m_edit->SetDate(EncodeDate(1996, 12, 28));
        focusEdit(QStringLiteral("28.12.1996"));
        int seen = 0;
        // Installed after the date and the text are prepared, so that only the action below is
        // counted.
        m_edit->OnChange = [&](QObject *sender) {
            QCOMPARE(sender, m_edit);
            ++seen;
        };
        if (action == QLatin1String("type")) {
            QTest::keyClick(m_edit, Qt::Key_7);
        } else if (action == QLatin1String("backspace")) {
            QTest::keyClick(m_edit, Qt::Key_Backspace);
        } else if (action == QLatin1String("letter")) {
            QTest::keyClick(m_edit, Qt::Key_A);
        } else if (action == QLatin1String("write text")) {
            m_edit->setText(QStringLiteral("01.01.2001"));
        } else if (action == QLatin1String("set date")) {
            m_edit->SetDate(EncodeDate(2001, 1, 1));
        } else if (action == QLatin1String("commit")) {
            // The commit rewrites 1.1.01 as 01.01.2001, so the text does change on leaving, and
            // still no event may come.
            m_edit->setText(QStringLiteral("1.1.01"));
            m_other->setFocus();
            QCOMPARE(m_edit->text(), QStringLiteral("01.01.2001"));
        } else {
            // The action is copied into the callback. Return with no move before it hands back the
            // 28th, which is no change; after Right it is the 29th and counts as one.
            auto popup = WhenPopupOpens([action](TfrmCalPop *calendar) {
                if (action == QLatin1String("calendar day"))
                    QTest::keyClick(calendar, Qt::Key_Right);
                QTest::keyClick(calendar, action == QLatin1String("calendar escape") ? Qt::Key_Escape : Qt::Key_Return);
            });
            ClickThroughWindow(m_edit->Button);
            if (!popup.ran())
                return;
            QCOMPARE(m_edit->text(), action == QLatin1String("calendar day") ? QStringLiteral("29.12.1996")
                                                                            : QStringLiteral("28.12.1996"));
        }
        QCOMPARE(seen, changes);
        // The handler refers to the local counter, and the field lives on until cleanup(), so it
        // is taken off before the counter goes out of scope.
        m_edit->OnChange = nullptr;
    }

    void buttonCommitsFirstThenOpensPopup()
    {
        // An empty text is committed as now when the press takes the focus;
        // the popup then starts on that day, and Right + Enter hands the
        // next day back.
        focusEdit(QString());
        m_changes.clear();
        auto popup = WhenPopupOpens([&](TfrmCalPop *calendar) {
            // The field's date is now with 14:30, but the popup starts on the whole day.
            QCOMPARE(calendar->Date, EncodeDate(2026, 6, 15));
            QTest::keyClick(calendar, Qt::Key_Right);
            QTest::keyClick(calendar, Qt::Key_Return);
        });
        ClickThroughWindow(m_edit->Button);
        if (!popup.ran())
            return;
        QCOMPARE(m_edit->text(), QStringLiteral("16.06.2026"));
        QCOMPARE(m_edit->Date, EncodeDate(2026, 6, 16));
        // Only the day from the calendar is reported. Committing the empty text stored the moment
        // that the date already held, so it fired nothing.
        QCOMPARE(m_changes, QStringList{QStringLiteral("16.06.2026")});
        QVERIFY(!qobject_cast<TfrmCalPop *>(QApplication::activeModalWidget()));
        QVERIFY(m_edit->findChildren<TfrmCalPop *>().isEmpty()); // destroyed after closing
    }

    // A text that is no date opens no calendar: one message, whether the
    // press on the button left the field or the text was written by code
    // into a field the user never entered; the focus is in the field.
    void buttonRefusesTextThatIsNoDate_data()
    {
        QTest::addColumn<bool>("entered");
        QTest::newRow("typed, the press leaves the field") << true;
        QTest::newRow("written by code") << false;
    }
    void buttonRefusesTextThatIsNoDate()
    {
        QFETCH(bool, entered);
        if (entered) {
            // The press takes the focus out of the field, so the commit on leaving already refuses
            // the text. The click that follows must not refuse it a second time.
            focusEdit(QStringLiteral("31.02.1997"));
        } else {
            // The focus moves away before the text is written. In the other order leaving would
            // refuse the text itself, and the click would not be what finds the error.
            m_other->setFocus();
            m_edit->setText(QStringLiteral("31.02.1997"));
        }
        ClickThroughWindow(m_edit->Button);
        QTRY_VERIFY(m_edit->hasFocus());
        // A second message could still be queued, so everything pending runs before the messages
        // are counted.
        runQueuedWork();
        QCOMPARE(m_errors, QStringList{QStringLiteral("'31.02.1997' ist kein gültiges Datum")});
        m_errors.clear();
        QCOMPARE(m_edit->text(), QStringLiteral("31.02.1997"));
        // The whole text is selected after the refusal, not just the day as on entering, so the
        // user can type over it at once.
        QCOMPARE(m_edit->selectedText(), QStringLiteral("31.02.1997"));
        QVERIFY(m_edit->findChildren<TfrmCalPop *>().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// Builds the application object and runs the slots in their order of declaration, with init() and
// cleanup() around each data row. The moc include that follows belongs to the Q_OBJECT class
// defined above.
QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
