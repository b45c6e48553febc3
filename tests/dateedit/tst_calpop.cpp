// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar popup: its size from the measured font and its place beside
// the field, the starting cell, the key moves and their redraw, the cell
// under a point, the mouse rules, and the pixels that carry meaning.
#include "base/errors.h"
#include "dateedit/calpop.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"

#include "support/dateedittest.h"
#include "support/windows.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// For an even width this lies one pixel right of QRect::center(): a rectangle with left 0 and
// width 16 gives 8 here, while center() gives 7.
QPoint CentreOf(const QRect &r)
{
    return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
}

quint32 Rgb(const QImage &image, int x, int y)
{
    // The mask drops the alpha byte, so a pixel can be compared with a plain 0xRRGGBB number
    // whatever alpha the grabbed image carries.
    return image.pixel(x, y) & 0xFFFFFF;
}

// Pixels of a region darker than the silver background, as text leaves them.
int DarkPixels(const QImage &image, const QRect &r)
{
    int dark = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the <=
    // in both loops. The limit of 96 keeps the frame lines out of the count: 0x808080 has gray
    // value 128 and silver 192, so only darker strokes such as black text are counted.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ++dark;
    return dark;
}

// Counts pixels that are clearly blue. Black fails on its blue part, while white, silver and the
// gray 0x808080 fail because their red and green parts are not below 110. That leaves text drawn
// in a blue colour, including those softened edge pixels that are still blue enough.
int BluePixels(const QImage &image, const QRect &r)
{
    int blue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110)
                ++blue;
        }
    return blue;
}

// The region in which two images differ.
QRegion Differences(const QImage &a, const QImage &b)
{
    // The region grows by one 1 x 1 rectangle per differing pixel, so callers can subtract cell
    // rectangles from it or intersect it with them. The loops run over the size of the first
    // image, so the second must be at least as large.
    QRegion changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed += QRect(x, y, 1, 1);
    return changed;
}

} // namespace

using Date3 = std::array<int, 3>; // day, month, year
// QTest::addColumn and QFETCH need the type known to the meta-type system. The alias is needed as
// well: the comma in std::array<int, 3> would split the macro's argument in two.
Q_DECLARE_METATYPE(Date3)

class TestCalPop : public QObject {
    Q_OBJECT

private:
    QWidget *m_window = nullptr;
    // Child of m_window and deleted with it. The popups are made on this field and held by locals
    // of the test functions, so they are gone before cleanup() deletes the window.
    TDateEdit *m_edit = nullptr;
    // The field's text at each OnDateChange since init(). An empty list at the end of a test means
    // that the popup handed nothing to the field.
    QStringList m_changes;
    // Handed to beginDateEditTest() and required to be empty in cleanup(), so a message that turns
    // up unexpectedly fails the test that caused it.
    QStringList m_errors;

    // Writes the text into the field and builds the popup on it without showing it. The popup
    // takes its starting day from the text, so the text has to be set first; a text that is no
    // date makes the constructor throw, as textThatIsNoDate() shows.
    std::unique_ptr<TfrmCalPop> popupOn(const QString &text)
    {
        m_edit->setText(text);
        return std::make_unique<TfrmCalPop>(m_edit);
    }

    // Runs the popup modally and the actions in it once it is active;
    // returns its result, or -99 when the actions left it open.
    int runModal(TfrmCalPop *popup, const std::function<void()> &actions, Where at = Where::current())
    {
        // Has to exist before exec(), which does not return until the popup closes. The actions
        // are held by reference, which is enough because they run inside exec(), while the
        // caller's function object is still alive.
        WhenActive when(
            modalWindow(popup),
            [popup, &actions](QWidget *) {
                // A failing QVERIFY in the actions returns only from their own lambda. The
                // visibility check that follows then closes the popup, so exec() still returns;
                // -99 differs from the 1 of a taken date and the -1 of a cancelled popup.
                actions();
                if (popup->isVisible())
                    popup->done(-99);
            },
            QStringLiteral("calendar popup"), at);
        const int result = popup->exec();
        (void)when.ran(at);
        return result;
    }

private Q_SLOTS:
    // Runs before every test function and again before every data row, so each row gets a new
    // window and field.
    void init()
    {
        beginDateEditTest(m_errors);
        m_window = new QWidget;
        m_window->setGeometry(100, 100, 300, 80);
        m_edit = new TDateEdit(m_window);
        m_edit->setGeometry(10, 10, 90, 21);
        m_window->show();
        // Placement works with global coordinates, so the window has to be on the screen before a
        // popup is built on the field.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_changes.clear();
        // Set only after the window is shown. Showing sizes the field, which sets its date to now
        // and fires this event; that first change must not appear in m_changes.
        m_edit->OnDateChange = [this](QObject *) { m_changes << m_edit->text(); };
    }

    void cleanup()
    {
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        delete m_window;
        endDateEditTest();
    }

    // Checks the chain from font to window size: the pixel size follows from the screen
    // resolution, the column unit and row height follow from the font's measures, and the window
    // size follows from those two.
    void layoutFromTheMeasuredFont()
    {
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const QFont &font = popup->CalendarFont();
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        // The 8-point face at the screen's pixels per inch.
        QCOMPARE(font.pixelSize(), qRound(8 * m_edit->logicalDpiY() / 72.0));
        // The metrics are taken for the popup as paint device, so they refer to the same
        // resolution as its own measurements.
        const QFontMetrics fm(font, popup.get());
        const int a = fm.averageCharWidth();
        const int t = fm.height();
        QCOMPARE(popup->AverageCharWidth(), a);
        QCOMPARE(popup->CharHeight(), t);
        const int u = popup->ColumnUnit;
        const int h = popup->RowHeight;
        // The unit is 1.6 average character widths rounded to the nearest pixel: a width of 6
        // gives 9.6, so u must be 10. The row height is four thirds of the font height in the same
        // way: 13 gives 17.33, so h must be 17.
        QVERIFY(std::abs(u - (a + 0.6 * a)) <= 0.5);
        QVERIFY(std::abs(h - (t + t / 3.0)) <= 0.5);
        // Seven columns of three units each with 4 pixels at either side, and eight rows: the
        // title, the weekday names and six weeks. With u = 10 and h = 17 the window is 218 x 138
        // pixels.
        QCOMPARE(popup->size(), QSize(21 * u + 8, 8 * h + 2));
        // The 16-pixel arrow buttons end where the weekday row begins.
        QVERIFY(popup->PreviousButtonRect().bottom() < popup->DayNameRect(1).top());
        qInfo("a = %d, t = %d, u = %d, h = %d, W = %d, H = %d", a, t, u, h, popup->width(), popup->height());
    }

    void placedAgainstTheField_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("below the field") << QStringLiteral("middle");
        QTest::newRow("shifted left at the right screen edge") << QStringLiteral("right");
        QTest::newRow("above the field at the bottom screen edge") << QStringLiteral("bottom");
    }
    void placedAgainstTheField()
    {
        QFETCH(QString, where);
        // The screen edges come from the screen the field is on. The two edge rows put the window
        // so close to the right or bottom edge that the popup does not fit at its usual place.
        const QRect screen = m_edit->screen()->geometry();
        QPoint at(100, 100);
        if (where == QLatin1String("right"))
            at.setX(screen.right() - 120);
        else if (where == QLatin1String("bottom"))
            at.setY(screen.bottom() - 40);
        m_window->move(at);
        // The window system may carry out the move later, so the test waits for it. A popup built
        // earlier would be placed against the old position.
        QTRY_COMPARE(m_window->pos(), at);
        // The popup is not shown in this test, so the position compared below is the one its
        // constructor chose.
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const QRect client = m_edit->ClientRect();
        const QPoint p1 = m_edit->mapToGlobal(client.topLeft());
        // This corner lies one pixel beyond the client area on both axes, since width and height
        // are added instead of using right() and bottom(). The popup's usual top is one further
        // pixel down.
        const QPoint p2 = m_edit->mapToGlobal(client.topLeft() + QPoint(client.width(), client.height()));
        // At the right edge the popup's last column is the one before the screen's last, so one
        // pixel column stays free. Otherwise the popup starts one pixel right of the client area's
        // left side.
        if (where == QLatin1String("right"))
            QCOMPARE(popup->x() + popup->width(), screen.x() + screen.width() - 1);
        else
            QCOMPARE(popup->x(), p1.x() + 1);
        // Above the field the popup's last row directly touches the row where the client area
        // begins, with no gap; below it one pixel row is left between them.
        if (where == QLatin1String("bottom"))
            QCOMPARE(popup->y() + popup->height(), p1.y());
        else
            QCOMPARE(popup->y(), p2.y() + 1);
    }

    // Weekdays count from Sunday as 1, and a day's cell is the first weekday + day - 1. January
    // 1999 begins on a Friday, so 31 January is in cell 6 + 31 - 1 = 36, in the sixth row. The
    // last row expects the current date to be 15 June 2026: that June begins on a Monday, and 2 +
    // 15 - 1 = 16.
    void startingCell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("firstWeekday");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("cell");
        QTest::newRow("28 December 1996: month starts on Sunday") << QStringLiteral("28.12.1996") << 1 << 31 << 28;
        QTest::newRow("31 January 1999: sixth row") << QStringLiteral("31.01.1999") << 6 << 31 << 36;
        QTest::newRow("29 February 2000: leap day") << QStringLiteral("29.02.2000") << 3 << 29 << 31;
        QTest::newRow("empty text: today") << QString() << 2 << 30 << 16;
    }
    void startingCell()
    {
        QFETCH(QString, text);
        QFETCH(int, firstWeekday);
        QFETCH(int, days);
        QFETCH(int, cell);
        const auto popup = popupOn(text);
        QCOMPARE(popup->FirstWeekday(), firstWeekday);
        QCOMPARE(popup->SelectedCell, cell);
        // No cell was selected before the first one; cells count from 1, so 0 names none of them.
        QCOMPARE(popup->PreviousCell, 0);
        QVERIFY(!popup->Tracking);
        // The popup works with whole days. This matters for the empty text, where the current
        // moment has a time of day that must not stay in the date.
        QCOMPARE(popup->Date, std::floor(popup->Date));
        // Walks the whole grid of six weeks. The cells from the first weekday up to, but not
        // including, firstWeekday + days carry numbers: for January 1999 those are 6 to 36. The
        // others hold two spaces and do not count as days.
        for (int n = 1; n <= 42; ++n) {
            const bool holds = n >= firstWeekday && n < firstWeekday + days;
            QCOMPARE(popup->DayCells[n], holds ? QString::number(n - firstWeekday + 1) : QStringLiteral("  "));
            QCOMPARE(popup->HoldsDay(n), holds);
        }
    }

    // The constructor throws before there is a finished popup. The search afterwards makes sure
    // that no half-built one stays behind as a child of the field.
    void textThatIsNoDate()
    {
        m_edit->setText(QStringLiteral("31.02.1997"));
        try {
            TfrmCalPop popup(m_edit);
            QFAIL("a popup was created");
        } catch (const EConvertError &error) {
            QCOMPARE(error.message(), QStringLiteral("'31.02.1997' ist kein gültiges Datum"));
        }
        QVERIFY(m_edit->findChildren<TfrmCalPop *>().isEmpty());
    }

    // Home goes a year forward and End a year back; Page Up and Page Down go by months. The year
    // steps follow the calendar and are not 365 days: 10 March 1995 plus 365 days would be 9 March
    // 1996, because a leap day lies between.
    void keys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<Date3>("expected");
        // Builds a list of press and release pairs; the modifiers are applied to every key of the
        // list.
        const auto keys = [](std::initializer_list<Qt::Key> list, Qt::KeyboardModifiers mods = {}) {
            QTestEventList events;
            for (Qt::Key key : list)
                events.addKeyClick(key, mods);
            return events;
        };
        QTest::newRow("Right within the month") << QStringLiteral("28.12.1996") << keys({Qt::Key_Right}) << Date3{29, 12, 1996};
        QTest::newRow("Right on the last day") << QStringLiteral("31.12.1996") << keys({Qt::Key_Right}) << Date3{1, 1, 1997};
        QTest::newRow("Left on the first day") << QStringLiteral("01.01.1997") << keys({Qt::Key_Left}) << Date3{31, 12, 1996};
        QTest::newRow("Up a week") << QStringLiteral("08.12.1996") << keys({Qt::Key_Up}) << Date3{1, 12, 1996};
        QTest::newRow("Down into the next month") << QStringLiteral("28.12.1996") << keys({Qt::Key_Down}) << Date3{4, 1, 1997};
        // A day the target month lacks runs over into the month after it. 31 January plus a month
        // is 31 February, and 1997 has 28 days in February, so the surplus of three days gives 3
        // March.
        QTest::newRow("Page Down from 31 January") << QStringLiteral("31.01.1997") << keys({Qt::Key_PageDown}) << Date3{3, 3, 1997};
        // The same overflow on the way back: 31 February 1997 becomes 3 March, so the date stays
        // in the month it started from.
        QTest::newRow("Page Up from 31 March") << QStringLiteral("31.03.1997") << keys({Qt::Key_PageUp}) << Date3{3, 3, 1997};
        QTest::newRow("Page Up from January") << QStringLiteral("15.01.1997") << keys({Qt::Key_PageUp}) << Date3{15, 12, 1996};
        QTest::newRow("Home from 29 February 1996") << QStringLiteral("29.02.1996") << keys({Qt::Key_Home}) << Date3{1, 3, 1997};
        QTest::newRow("Home from 10 March 1995") << QStringLiteral("10.03.1995") << keys({Qt::Key_Home}) << Date3{10, 3, 1996};
        QTest::newRow("End from 10 March 1996") << QStringLiteral("10.03.1996") << keys({Qt::Key_End}) << Date3{10, 3, 1995};
        QTest::newRow("End from 15 February 1997") << QStringLiteral("15.02.1997") << keys({Qt::Key_End}) << Date3{15, 2, 1996};
        QTest::newRow("Shift and Ctrl are ignored") << QStringLiteral("28.12.1996")
                                                    << keys({Qt::Key_Right, Qt::Key_Down}, Qt::ShiftModifier | Qt::ControlModifier)
                                                    << Date3{5, 1, 1997};
        QTest::newRow("other keys do nothing") << QStringLiteral("28.12.1996")
                                               << keys({Qt::Key_A, Qt::Key_Space, Qt::Key_F4, Qt::Key_Delete})
                                               << Date3{28, 12, 1996};
        // A move past the last day lands on that day and is not dropped. If Page Down and Home
        // were ignored, Right and Down would lead to 23 December.
        QTest::newRow("stops at 31 December 9999")
            << QStringLiteral("15.12.9999") << keys({Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Home, Qt::Key_Down})
            << Date3{31, 12, 9999};
        // The lower limit works alike: a move before the first day ends on 1 January of year 1,
        // and further moves back stay there.
        QTest::newRow("stops at 1 January of year 1")
            << QStringLiteral("10.06.0001") << keys({Qt::Key_End, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Up})
            << Date3{1, 1, 1};
        QTest::newRow("back from the edge") << QStringLiteral("31.12.9999") << keys({Qt::Key_Right, Qt::Key_Left})
                                            << Date3{30, 12, 9999};
    }
    void keys()
    {
        QFETCH(QString, start);
        QFETCH(QTestEventList, keys);
        QFETCH(Date3, expected);
        const auto popup = popupOn(start);
        // The keys go straight to the popup, which needs neither the focus nor a modal loop for
        // this.
        keys.simulate(popup.get());
        QCOMPARE(popup->Date, EncodeDate(expected[2], expected[1], expected[0]));
        QCOMPARE(int(popup->Day), expected[0]);
        QCOMPARE(int(popup->Month), expected[1]);
        QCOMPARE(int(popup->Year), expected[2]);
        // The selected cell has to follow the month as well as the day. 1 January 1997 is a
        // Wednesday, weekday 4, so 4 January is in cell 4 + 4 - 1 = 7.
        QCOMPARE(popup->SelectedCell, popup->FirstWeekday() + expected[0] - 1);
        QCOMPARE(popup->DayCells[popup->SelectedCell], QString::number(expected[0]));
        // A result of 0 together with no change event shows that moving alone neither closes the
        // popup nor writes to the field.
        QCOMPARE(popup->result(), 0);
        QVERIFY(m_changes.isEmpty());
    }

    void redrawOnlyTheTwoCellsWithinTheMonth()
    {
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const QImage before = popup->grab().toImage();
        QTest::keyClick(popup.get(), Qt::Key_Right);
        // A deep copy, because the next keys draw on the same surface and this state is compared
        // with it later.
        const QImage within = popup->Canvas().copy();
        // December 1996 begins on a Sunday, so cell numbers equal day numbers: the key moves the
        // selection from cell 28 to cell 29. Changes must occur in both cells and nowhere outside
        // them.
        const QRegion cells = QRegion(popup->CellRect(28)) + popup->CellRect(29);
        const QRegion changed = Differences(before, within);
        QVERIFY(!changed.isEmpty());
        QVERIFY((changed - cells).isEmpty());
        QVERIFY(!(changed & popup->CellRect(28)).isEmpty());
        QVERIFY(!(changed & popup->CellRect(29)).isEmpty());
        // Crossing into January repaints everything: the title is new.
        QTest::keyClick(popup.get(), Qt::Key_Right);
        QTest::keyClick(popup.get(), Qt::Key_Right);
        QTest::keyClick(popup.get(), Qt::Key_Right);
        // From 29 December the three further moves lead over the 30th and 31st to 1 January.
        QCOMPARE(popup->Month, 1);
        const QRegion repainted = Differences(within, popup->Canvas());
        QVERIFY(!(repainted & popup->TitleRect()).isEmpty());
        // What the window shows is the drawing surface.
        QCOMPARE(popup->grab().toImage().convertToFormat(QImage::Format_RGB32), popup->Canvas());
    }

    // With u = 10 and h = 17 the inner grid runs from x = 5 to 213 and from y = 37 to 137. Column
    // boundaries lie at multiples of 3u plus 4: x = 34 still belongs to the first column and x =
    // 35 to the second. Row boundaries lie at multiples of h plus 2: y = 52 belongs to the first
    // week and y = 53 to the second.
    void cellAt_data()
    {
        // A point as (x in u, x in pixels, y in h, y in pixels).
        QTest::addColumn<QList<int>>("point");
        QTest::addColumn<int>("cell");
        QTest::newRow("left edge line") << QList<int>{0, 4, 3, 0} << -1;
        QTest::newRow("first inner pixel") << QList<int>{0, 5, 2, 3} << 1;
        QTest::newRow("top edge line") << QList<int>{0, 10, 2, 2} << -1;
        QTest::newRow("column boundary belongs to the left column") << QList<int>{3, 4, 2, 5} << 1;
        QTest::newRow("one pixel right of the boundary") << QList<int>{3, 5, 2, 5} << 2;
        QTest::newRow("row boundary belongs to the lower row") << QList<int>{0, 10, 3, 2} << 8;
        QTest::newRow("one pixel above the row boundary") << QList<int>{0, 10, 3, 1} << 1;
        QTest::newRow("last inner pixel") << QList<int>{21, 3, 8, 1} << 42;
        QTest::newRow("right edge line") << QList<int>{21, 4, 5, 0} << -1;
        QTest::newRow("bottom edge line") << QList<int>{3, 0, 8, 2} << -1;
        QTest::newRow("title band") << QList<int>{10, 0, 0, 8} << -1;
    }
    void cellAt()
    {
        QFETCH(QList<int>, point);
        QFETCH(int, cell);
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        // The rows give points in grid units plus a pixel offset, so they hold for whatever font
        // size the screen yields.
        const int x = point[0] * popup->ColumnUnit + point[1];
        const int y = point[2] * popup->RowHeight + point[3];
        QCOMPARE(popup->CellAt(x, y), cell);
    }

    void pressOnBlankCellKeepsItOpen()
    {
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        bool open = false;
        const int result = runModal(popup.get(), [&] {
            // December 1996 fills cells 1 to 31, so cell 35 is blank. A press there does not start
            // tracking, and the release that follows therefore takes no date.
            const QPoint blank = CentreOf(popup->CellRect(35));
            QTest::mousePress(popup.get(), Qt::LeftButton, {}, blank);
            QTest::mouseRelease(popup.get(), Qt::LeftButton, {}, blank);
            // Noted before Escape closes the popup and checked outside, after the modal loop has
            // ended.
            open = popup->isVisible();
            QVERIFY(!popup->Tracking);
            QCOMPARE(popup->Date, EncodeDate(1996, 12, 28));
            QTest::keyClick(popup.get(), Qt::Key_Escape);
        });
        QVERIFY(open);
        QCOMPARE(result, -1);
        QCOMPARE(m_edit->text(), QStringLiteral("28.12.1996"));
        QVERIFY(m_changes.isEmpty());
    }

    // A press on a day starts tracking. While the button is down each day cell under the pointer
    // becomes the selection, and the release closes the popup with the last one, wherever it
    // happens.
    void releaseAnywhereTakesTheDay_data()
    {
        QTest::addColumn<QList<int>>("cells"); // pressed, then moved over
        QTest::addColumn<QPoint>("release");   // offset from the window's bottom right
        QTest::addColumn<QString>("taken");
        QTest::newRow("release outside the window") << QList<int>{5} << QPoint(40, 40) << QStringLiteral("05.12.1996");
        QTest::newRow("the selection follows the pointer") << QList<int>{5, 12, 19} << QPoint(-30, -10)
                                                           << QStringLiteral("19.12.1996");
        // The pointer passes day 30 and day 31, then the blank cells 35 and 40. The last day it
        // touched stays selected, so the 31st is taken.
        QTest::newRow("blank cells do not take the selection") << QList<int>{30, 31, 35, 40}
                                                               << QPoint(-30, -10) << QStringLiteral("31.12.1996");
    }
    void releaseAnywhereTakesTheDay()
    {
        QFETCH(QList<int>, cells);
        QFETCH(QPoint, release);
        QFETCH(QString, taken);
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const int result = runModal(popup.get(), [&] {
            QTest::mousePress(popup.get(), Qt::LeftButton, {}, CentreOf(popup->CellRect(cells.first())));
            QVERIFY(popup->Tracking);
            for (int n : cells.mid(1))
                QTest::mouseMove(popup.get(), CentreOf(popup->CellRect(n)));
            // One pixel beyond the bottom right pixel of the window. An offset of (40, 40) is
            // therefore outside, while (-30, -10) is in the lower right of the grid, where
            // December 1996 has only blank cells.
            const QPoint corner(popup->width(), popup->height());
            QTest::mouseRelease(popup.get(), Qt::LeftButton, {}, corner + release);
        });
        QCOMPARE(result, 1);
        QCOMPARE(m_edit->text(), taken);
        // Exactly one event, however many cells the pointer crossed on its way.
        QCOMPARE(m_changes, QStringList{taken});
    }

    void arrowButtonsStepTheMonth()
    {
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const int result = runModal(popup.get(), [&] {
            const QPoint next = CentreOf(popup->NextButtonRect());
            QTest::mousePress(popup.get(), Qt::LeftButton, {}, next);
            QTest::mouseRelease(popup.get(), Qt::LeftButton, {}, next);
            QCOMPARE(popup->Date, EncodeDate(1997, 1, 28));
            QVERIFY(popup->isVisible());
            // The edge lines belong to the button.
            const QRect previous = popup->PreviousButtonRect();
            // QRect::right() is left + width - 1, so this point lies just outside the rectangle on
            // both axes. The press must still step the month back.
            const QPoint corner(previous.left() + previous.width(), previous.top() + previous.height());
            QTest::mousePress(popup.get(), Qt::LeftButton, {}, corner);
            QTest::mouseRelease(popup.get(), Qt::LeftButton, {}, corner);
            QCOMPARE(popup->Date, EncodeDate(1996, 12, 28));
            QVERIFY(popup->isVisible());
            QTest::keyClick(popup.get(), Qt::Key_Escape);
        });
        QCOMPARE(result, -1);
        QCOMPARE(m_edit->text(), QStringLiteral("28.12.1996"));
        QVERIFY(m_changes.isEmpty());
    }

    void enterTakesTheDate_data()
    {
        QTest::addColumn<double>("fieldDate");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QStringList>("changes");
        // A whole day without a time part. The row with day + 0.25 puts 06:00 into the field: the
        // popup holds the bare day, the two values differ, and so the event fires although the
        // text stays the same.
        const double day = EncodeDate(1996, 12, 28);
        QTestEventList enter;
        enter.addKeyClick(Qt::Key_Return);
        QTestEventList keypadEnter;
        keypadEnter.addKeyClick(Qt::Key_Enter);
        QTestEventList moveThenEnter;
        moveThenEnter.addKeyClick(Qt::Key_Up);
        moveThenEnter.addKeyClick(Qt::Key_Return);
        QTest::newRow("unchanged: no event") << day << enter << QStringList();
        QTest::newRow("unchanged, keypad Enter") << day << keypadEnter << QStringList();
        QTest::newRow("the field's date had a time of day: event")
            << day + 0.25 << enter << QStringList{QStringLiteral("28.12.1996")};
        QTest::newRow("moved a week back") << day << moveThenEnter << QStringList{QStringLiteral("21.12.1996")};
    }
    void enterTakesTheDate()
    {
        QFETCH(double, fieldDate);
        QFETCH(QTestEventList, keys);
        QFETCH(QStringList, changes);
        // SetDate writes the text too, so the popup is built directly and not through popupOn().
        // SetDate may fire OnDateChange itself, hence the clearing before the popup runs.
        m_edit->SetDate(fieldDate);
        m_changes.clear();
        auto popup = std::make_unique<TfrmCalPop>(m_edit);
        const int result = runModal(popup.get(), [&] { keys.simulate(popup.get()); });
        QCOMPARE(result, 1);
        QCOMPARE(m_changes, changes);
        // Taking the date leaves a whole day in the field even where it held a time of day before.
        QCOMPARE(m_edit->Date, std::floor(m_edit->Date));
    }

    void escapeOrWindowCloseTakesNothing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("closed by the window system") << false;
    }
    void escapeOrWindowCloseTakesNothing()
    {
        QFETCH(bool, byEscape);
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const int result = runModal(popup.get(), [&] {
            // The selection is moved to the 29th first, so that a popup which handed over its date
            // on closing would show in the text.
            QTest::keyClick(popup.get(), Qt::Key_Right);
            if (byEscape)
                QTest::keyClick(popup.get(), Qt::Key_Escape);
            else
                popup->close();
        });
        QCOMPARE(result, -1);
        QCOMPARE(m_edit->text(), QStringLiteral("28.12.1996"));
        QVERIFY(m_changes.isEmpty());
    }

    void painting()
    {
        // The marks are set before the popup is built and drawn.
        m_edit->MarkedDates = {EncodeDate(1996, 12, 10)};
        const auto popup = popupOn(QStringLiteral("28.12.1996"));
        const QImage image = popup->grab().toImage();
        const int W = popup->width();
        const int H = popup->height();
        QCOMPARE(image.size(), QSize(W, H));

        // The raised frame: white left and top, gray right and bottom.
        QCOMPARE(Rgb(image, 0, 0), 0xFFFFFFu);
        QCOMPARE(Rgb(image, W / 2, 0), 0xFFFFFFu);
        QCOMPARE(Rgb(image, 0, H / 2), 0xFFFFFFu);
        QCOMPARE(Rgb(image, 0, H - 1), 0xFFFFFFu);
        QCOMPARE(Rgb(image, W - 1, 0), 0x808080u);
        QCOMPARE(Rgb(image, W - 1, H / 2), 0x808080u);
        QCOMPARE(Rgb(image, W / 2, H - 1), 0x808080u);
        QCOMPARE(Rgb(image, W - 1, H - 1), 0x808080u);
        QCOMPARE(Rgb(image, 2, H / 2), 0xC0C0C0u);

        // The title and the weekday names are written.
        QVERIFY(DarkPixels(image, popup->TitleRect()) > 20);
        for (int c = 1; c <= 7; ++c)
            QVERIFY(DarkPixels(image, popup->DayNameRect(c)) > 5);
        // The etched line under the weekday names.
        const int h = popup->RowHeight;
        // The gray line is the last pixel row of the weekday names' band, and the white one below
        // it is the first row after that band.
        QCOMPARE(Rgb(image, W / 2, 2 * h - 1), 0x808080u);
        QCOMPARE(Rgb(image, W / 2, 2 * h), 0xFFFFFFu);

        // The arrow buttons: black outline, white and gray bevel, black arrow.
        const QRect previous = popup->PreviousButtonRect();
        QCOMPARE(Rgb(image, previous.left(), previous.top()), 0x000000u);
        QCOMPARE(Rgb(image, previous.left() + 1, previous.top() + 1), 0xFFFFFFu);
        QCOMPARE(Rgb(image, previous.right() - 1, previous.bottom() - 1), 0x808080u);
        QCOMPARE(Rgb(image, previous.left() + 8, previous.top() + 7), 0x000000u);
        const QRect next = popup->NextButtonRect();
        QCOMPARE(Rgb(image, next.left() + 7, next.top() + 7), 0x000000u);

        // The selected cell 28 is sunken: gray left and top, white right and
        // bottom; its neighbour has no frame.
        const QRect selected = popup->CellRect(28);
        // The right line is drawn through to the top, so the top right corner is white and only
        // the top left one is gray.
        QCOMPARE(Rgb(image, selected.left(), selected.top()), 0x808080u);
        QCOMPARE(Rgb(image, selected.left(), selected.center().y()), 0x808080u);
        QCOMPARE(Rgb(image, selected.center().x(), selected.top()), 0x808080u);
        QCOMPARE(Rgb(image, selected.right(), selected.top()), 0xFFFFFFu);
        QCOMPARE(Rgb(image, selected.right(), selected.center().y()), 0xFFFFFFu);
        QCOMPARE(Rgb(image, selected.center().x(), selected.bottom()), 0xFFFFFFu);
        // The cell to the left of the selected one shows plain silver in its corners, so the frame
        // does not reach into it.
        const QRect neighbour = popup->CellRect(27);
        QCOMPARE(Rgb(image, neighbour.left(), neighbour.top()), 0xC0C0C0u);
        QCOMPARE(Rgb(image, neighbour.right(), neighbour.bottom()), 0xC0C0C0u);
        // The frame's gray is not dark enough to be counted, so these pixels can only come from
        // the number.
        QVERIFY(DarkPixels(image, selected) > 5);
        QVERIFY(DarkPixels(image, popup->CellRect(35)) == 0); // outside the month

        // The marked day in ValidDateColor, the others in black.
        QVERIFY(BluePixels(image, popup->CellRect(10)) > 5);
        QCOMPARE(BluePixels(image, popup->CellRect(11)), 0);
        QVERIFY(DarkPixels(image, popup->CellRect(11)) > 5);
    }

    void sixthRowFrameCoversTheBottomEdge()
    {
        // 31 January 1999 is cell 36, in the row that ends at the window's
        // bottom; its sunken frame's white line replaces the gray edge.
        const auto popup = popupOn(QStringLiteral("31.01.1999"));
        const QImage image = popup->grab().toImage();
        const QRect cell = popup->CellRect(36);
        // The last row of cells includes the window's last pixel row, so frame and window edge
        // fall on the same pixels.
        QCOMPARE(cell.bottom(), popup->height() - 1);
        QCOMPARE(Rgb(image, cell.center().x(), popup->height() - 1), 0xFFFFFFu);
        // Cell 40 is in the same row but blank and not selected, so the gray window edge must
        // still show there.
        QCOMPARE(Rgb(image, popup->CellRect(40).center().x(), popup->height() - 1), 0x808080u);
    }
};

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCalPop)
#include "tst_calpop.moc"
