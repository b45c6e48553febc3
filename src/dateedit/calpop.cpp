// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar popup: geometry from the measured font, a drawing surface
// painted with the line and text rules of Windows GDI, the moves of
// the selected day and the keys and mouse actions that drive them.
#include "dateedit/calpop.h"

#include "ui/tcolor.h"
#include "dateedit/dateedit.h"
#include "dates/datetext.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

const QColor Black(0x00, 0x00, 0x00);
const QColor White(0xFF, 0xFF, 0xFF);
const QColor Gray(0x80, 0x80, 0x80);
const QColor Silver(0xC0, 0xC0, 0xC0);

// The popup's own weekday row, Sunday first, whatever the locale.
const char16_t *const DayNames[7] = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};

// Marks a cell without a day. PaintSelection() compares against it, so FillDayCells() must use
// exactly this text.
const QString BlankCell = QStringLiteral("  ");

// The popup asks for "MS Sans Serif" at 6 points. That font is a bitmap font
// whose smallest face is 8 points, so Windows answers the request with the
// 8-point face (average width 5, height 13 at 96 pixels per inch). The
// stand-in is a scalable sans, asked for at that same face size so that the
// layout, whose 16-pixel arrow buttons were drawn for it, keeps its
// proportions; at a true 6 points the buttons would cover the weekday row.
constexpr int RequestedPoints = 6;
constexpr int SmallestFacePoints = 8;

// The last day that the date rules can encode: 31 December 9999.
constexpr TDateTime LastDay = 3652059;

// Rounds half to the even neighbour, the floating-point unit's default.
qint16 RoundEven(double value)
{
    // Under the default rounding mode, 10.5 becomes 10 and 11.5 becomes 12.
    return static_cast<qint16>(std::nearbyint(value));
}

// Right and bottom are exclusive here. QRect::right() is one less than the right passed in, which
// is why the code below adds width to left instead of calling it.
QRect Ltrb(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// Inside a rectangle with all four edge lines, the right and bottom included.
bool Inside(const QRect &r, int x, int y)
{
    // For the rectangle from 4 to 20 this accepts x = 4 up to and including 20, that is 17
    // positions on a width of 16.
    return x >= r.left() && x <= r.left() + r.width() && y >= r.top() && y <= r.top() + r.height();
}

// Line drawing by the rule of Windows GDI: a line from A to B
// covers the pixels from A up to, not including, B, and the pen stays at B.
// Only horizontal and vertical lines are needed.
class LinePen {
public:
    explicit LinePen(QPainter &painter) : m_painter(painter) {}

    void MoveTo(int x, int y) { m_at = QPoint(x, y); }

    // Going from 5 to 10 paints pixels 5 to 9; going back from 10 to 5 paints 10 down to 6, hence
    // the + 1 on the start. A slanted or zero-length line paints nothing, yet the pen still moves.
    void LineTo(int x, int y, const QColor &color)
    {
        const QPoint to(x, y);
        if (to.y() == m_at.y() && to.x() != m_at.x()) {
            const int from = m_at.x() < to.x() ? m_at.x() : to.x() + 1;
            m_painter.fillRect(QRect(from, y, std::abs(to.x() - m_at.x()), 1), color);
        } else if (to.x() == m_at.x() && to.y() != m_at.y()) {
            const int from = m_at.y() < to.y() ? m_at.y() : to.y() + 1;
            m_painter.fillRect(QRect(x, from, 1, std::abs(to.y() - m_at.y())), color);
        }
        m_at = to;
    }

private:
    QPainter &m_painter;
    QPoint m_at;
};

// A rectangle as Windows GDI draws it: a 1-pixel outline on the
// rectangle's own pixels, the inside filled.
void GdiRectangle(QPainter &p, const QRect &r, const QColor &outline, const QColor &fill)
{
    p.fillRect(r, outline);
    p.fillRect(r.adjusted(1, 1, -1, -1), fill);
}

// Text on one line with an opaque silver box behind the characters.
void TextOut(QPainter &p, int x, int y, const QString &text, const QColor &color)
{
    const QFontMetrics fm(p.font());
    // The box wipes what stood behind the new characters. y is the top of the text, while
    // drawText() wants the baseline, so the ascent is added.
    p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Silver);
    p.setPen(color);
    p.drawText(x, y + fm.ascent(), text);
}

// A text wider than the rectangle gets a negative offset and sticks out on both sides; nothing is
// clipped.
void TextCentred(QPainter &p, const QRect &r, const QString &text, const QColor &color, bool vertically)
{
    const QFontMetrics fm(p.font());
    const int x = r.left() + (r.width() - fm.horizontalAdvance(text)) / 2;
    const int y = vertically ? r.top() + (r.height() - fm.height()) / 2 : r.top();
    TextOut(p, x, y, text, color);
}

} // namespace

TfrmCalPop::TfrmCalPop(TDateEdit *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    // paintEvent() covers every exposed pixel from the canvas, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    const int dpi = owner->logicalDpiY();
    const int points = RequestedPoints < SmallestFacePoints ? SmallestFacePoints : RequestedPoints;
    m_font = QFont(QStringLiteral("Liberation Sans"));
    m_font.setStyleHint(QFont::SansSerif);
    // Points become pixels at the owner's resolution: 8 points at 96 dpi are 10.67, rounded to 11.
    m_font.setPixelSize(qRound(points * dpi / 72.0));
    m_font.setBold(false);

    const QFontMetrics fm(m_font, this);
    m_averageWidth = fm.averageCharWidth();
    m_charHeight = fm.height();
    // A column unit is 1.6 average characters and a row 1.33 text heights. An average width of 5
    // and a height of 13 give a unit of 8 and a row of 17.
    ColumnUnit = RoundEven(m_averageWidth + 6 * m_averageWidth / 10.0);
    RowHeight = RoundEven(m_charHeight + m_charHeight / 3.0);
    // Seven columns of three units plus 4 pixels at each side, and eight rows: title, weekday
    // names and six weeks. With a unit of 8 and a row of 17 the popup is 176 by 138 pixels.
    const int width = 21 * ColumnUnit + 8;
    const int height = 8 * RowHeight + 2;
    setFixedSize(width, height);

    Edit = owner;

    const QRect client = owner->ClientRect();
    const QPoint p1 = owner->mapToGlobal(client.topLeft());
    const QPoint p2 = owner->mapToGlobal(client.topLeft() + QPoint(client.width(), client.height()));
    const QRect screen = owner->screen() ? owner->screen()->geometry() : QRect(0, 0, 640, 480);
    // The screen's origin is added because a second monitor need not start at 0.
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    // The popup opens just below the field. Too far right, it is pushed back inside the screen;
    // too far down, it opens above the field instead.
    int left = p1.x() + 1;
    if (left + width > screenRight)
        left = screenRight - width - 1;
    int top = p2.y() + 1;
    if (top + height > screenBottom)
        top = p1.y() - height;
    move(left, top);

    Date = owner->text().isEmpty() ? Today() : ParseDate(owner->text());
    SplitDate();
    // Cells count from 1 at the top left. If the month starts in column 4, the 10th lies in cell 4
    // + 10 - 1 = 13.
    SelectedCell = static_cast<qint16>(FirstWeekday() + Day - 1);
    // Zero means that there is no earlier selection to erase.
    PreviousCell = 0;
    FillDayCells();
    Tracking = false;
}

// Year, Month and Day are copies of Date. This must run after each change of Date and before
// FirstWeekday(), DaysInMonth() or FillDayCells(), which work from the copies.
void TfrmCalPop::SplitDate()
{
    int y = 0, m = 0, d = 0;
    DecodeDate(Date, y, m, d);
    Year = static_cast<quint16>(y);
    Month = static_cast<quint16>(m);
    Day = static_cast<quint16>(d);
}

int TfrmCalPop::FirstWeekday() const
{
    return DayOfWeek(EncodeDate(Year, Month, 1));
}

int TfrmCalPop::DaysInMonth(int m) const
{
    // The leading colons pick the free function; without them the member's own name would hide it.
    return ::DaysInMonth(Year, m);
}

// A 31-day month starting in column 4 fills cells 4 to 34. Even one starting in column 7 ends at
// cell 37, so 42 cells are enough.
void TfrmCalPop::FillDayCells()
{
    const int f = FirstWeekday();
    const int l = f + DaysInMonth(Month) - 1;
    for (int n = 1; n <= 42; ++n)
        DayCells[n] = n >= f && n <= l ? QString::number(n - f + 1) : BlankCell;
}

// Also false for the -1 that CellAt() returns outside the grid, so callers need no separate test.
bool TfrmCalPop::HoldsDay(int n) const
{
    const int f = FirstWeekday();
    return n >= f && n < f + DaysInMonth(Month);
}

// The moves by key and mouse all end up here, which keeps Date, its parts, the cells and the
// selection in step. It paints nothing: the caller picks DrawSelection() or FullRepaint()
// afterwards.
void TfrmCalPop::MoveBy(int d)
{
    PreviousCell = SelectedCell;
    PreviousYear = Year;
    PreviousMonth = Month;
    PreviousDay = Day;
    // The date rules end with the years 1 and 9999; a move beyond them
    // stops at the edge day instead of failing.
    Date = qBound(TDateTime(1), Date + d, LastDay);
    SplitDate();
    SelectedCell = static_cast<qint16>(FirstWeekday() + Day - 1);
    if (Month != PreviousMonth || Year != PreviousYear)
        FillDayCells();
}

// Stepping by the length of the month before keeps the day number where that month has such a day:
// 15 March 2026 less 28 days is 15 February.
void TfrmCalPop::MonthBack()
{
    // January is followed backwards by December. Its length does not depend on the year, so asking
    // with the current Year is fine.
    const int m = Month == 1 ? 12 : Month - 1;
    MoveBy(-DaysInMonth(m));
}

void TfrmCalPop::MonthForward()
{
    MoveBy(DaysInMonth(Month));
}

// A year is 366 days when a 29 February lies on the way. The first test catches it in the starting
// year: 15 January 2024 plus 1 plus 365 is 15 January 2025. The last catches it in the year
// reached: 10 March 2023 plus 365 is 9 March 2024, and one more day makes it the 10th.
void TfrmCalPop::YearForward()
{
    if (IsLeapYear(Year) && Month <= 2)
        MoveBy(1);
    MoveBy(365);
    if (IsLeapYear(Year) && Month >= 3)
        MoveBy(1);
}

// Mirrors YearForward(): 10 March 2024 goes back 1 and 365 days to 10 March 2023, while 15 January
// 2025 first lands on 16 January 2024 and then takes the extra day.
void TfrmCalPop::YearBack()
{
    if (IsLeapYear(Year) && Month >= 3)
        MoveBy(-1);
    MoveBy(-365);
    if (IsLeapYear(Year) && Month <= 2)
        MoveBy(-1);
}

// Inverse of CellRect(). With a unit of 8 and a row of 17, the point (50, 60) gives row 58 / 17 -
// 1 = 2.41, cut to 2, and column 2 (28 to 52), hence cell 7 * 1 + 2 = 9. Points on the grid's
// outer border give -1.
int TfrmCalPop::CellAt(int x, int y) const
{
    const int u = ColumnUnit;
    const int h = RowHeight;
    if (!(4 < x && x < 21 * u + 4 && 2 * h + 2 < y && y < 8 * h + 2))
        return -1;
    const int r = static_cast<int>((y - 2) / static_cast<double>(h) - 1);
    int column = 7;
    for (int c = 1; c <= 7; ++c) {
        // Neighbouring columns share their border pixel; searching from the left gives it to the
        // left one.
        if (4 + 3 * u * (c - 1) <= x && x <= 4 + 3 * u * c) {
            column = c;
            break;
        }
    }
    return 7 * (r - 1) + column;
}

QRect TfrmCalPop::PreviousButtonRect() const
{
    return Ltrb(4, 2, 20, 18);
}

QRect TfrmCalPop::NextButtonRect() const
{
    return Ltrb(21 * ColumnUnit - 12, 2, 21 * ColumnUnit + 4, 18);
}

QRect TfrmCalPop::TitleRect() const
{
    return Ltrb(20, 2, width() - 20, RowHeight);
}

QRect TfrmCalPop::DayNameRect(int c) const
{
    const int u = ColumnUnit;
    const int h = RowHeight;
    return Ltrb(4 + 3 * u * (c - 1), h + 2, 4 + 3 * u * c, 2 * h + 2);
}

QRect TfrmCalPop::GridRect() const
{
    return Ltrb(4, 2 * RowHeight + 2, 21 * ColumnUnit + 4, 8 * RowHeight + 2);
}

QRect TfrmCalPop::CellRect(int n) const
{
    const int u = ColumnUnit;
    const int h = RowHeight;
    // Integer division turns cells 1 to 7 into row 1 and 8 to 14 into row 2. The row is then
    // shifted down by two for the title and the weekday names.
    const int r = (n + 6) / 7;
    const int c = n - 7 * (r - 1);
    return Ltrb(4 + 3 * u * (c - 1), (r + 1) * h + 2, 4 + 3 * u * c, (r + 2) * h + 2);
}

QColor TfrmCalPop::DayColor(int n) const
{
    // Blank cells must leave here, since the formula below would give them day numbers outside the
    // month.
    if (!HoldsDay(n))
        return Black;
    const TDateTime value = EncodeDate(Year, Month, n - FirstWeekday() + 1);
    return Edit->MarkedDates.contains(value) ? ColorFromTColor(Edit->ValidDateColor) : Black;
}

void TfrmCalPop::EnsureCanvas()
{
    if (m_canvas.isNull())
        FormPaint();
}

// Redraws the whole canvas but does not bring it to the screen; FullRepaint() adds that. The
// background goes first because a new QImage holds undefined pixels, and the selection last
// because it draws over the plain day.
void TfrmCalPop::FormPaint()
{
    if (m_canvas.size() != size())
        m_canvas = QImage(size(), QImage::Format_RGB32);
    QPainter p(&m_canvas);
    p.fillRect(m_canvas.rect(), Silver); // the window's own background
    PaintFrame(p);
    PaintTitle(p);
    PaintDayNames(p);
    PaintDays(p);
    PaintButtons(p);
    PaintSelection(p, SelectedCell);
}

void TfrmCalPop::FullRepaint()
{
    FormPaint();
    update();
}

void TfrmCalPop::PaintFrame(QPainter &p)
{
    const int w = width();
    const int h = height();
    GdiRectangle(p, Ltrb(0, 0, w, h), Black, Silver);
    LinePen pen(p);
    // The four strokes join without gaps, as each starts on the pixel the one before left out.
    // Together they replace the whole black outline with a raised edge.
    pen.MoveTo(0, h - 1);
    pen.LineTo(0, 0, White);
    pen.LineTo(w - 1, 0, White);
    pen.LineTo(w - 1, h - 1, Gray);
    pen.LineTo(0, h - 1, Gray);
}

void TfrmCalPop::PaintTitle(QPainter &p)
{
    QFont bold = m_font;
    bold.setBold(true);
    p.setFont(bold);
    const QRect band = TitleRect();
    p.fillRect(band, Silver);
    TextCentred(p, band, FormatDate(QStringLiteral("mmmm d, yyyy"), Date), Black, true);
}

void TfrmCalPop::PaintDayNames(QPainter &p)
{
    // No font is set here: the names take over the bold one that PaintTitle() left on the painter,
    // so the order in FormPaint() decides their look.
    for (int c = 1; c <= 7; ++c)
        TextCentred(p, DayNameRect(c), QString::fromUtf16(DayNames[c - 1]), Black, false);
    const int u = ColumnUnit;
    const int h = RowHeight;
    // A gray line directly above a white one looks like an engraved groove between the names and
    // the days.
    LinePen pen(p);
    pen.MoveTo(4, 2 * h - 1);
    pen.LineTo(21 * u + 4, 2 * h - 1, Gray);
    pen.MoveTo(4, 2 * h);
    pen.LineTo(21 * u + 4, 2 * h, White);
}

void TfrmCalPop::PaintDays(QPainter &p)
{
    p.setFont(m_font);
    for (int n = 1; n <= 42; ++n)
        TextCentred(p, CellRect(n), DayCells[n], DayColor(n), true);
}

void TfrmCalPop::PaintButtons(QPainter &p)
{
    for (int next = 0; next <= 1; ++next) {
        const QRect r = next ? NextButtonRect() : PreviousButtonRect();
        const int L = r.left();
        const int T = r.top();
        const int R = r.left() + r.width();
        const int B = r.top() + r.height();
        GdiRectangle(p, r, Black, Silver);
        LinePen pen(p);
        pen.MoveTo(L + 1, B - 2);
        pen.LineTo(L + 1, T + 1, White);
        pen.LineTo(R - 2, T + 1, White);
        pen.LineTo(R - 2, B - 2, Gray);
        pen.LineTo(L + 1, B - 2, Gray);
        // The forward button's tip is at the right, the other's at the left; both tips lie 7
        // pixels below the top edge.
        const QPoint triangle[3] = {
            next ? QPoint(L + 4, T + 3) : QPoint(R - 5, T + 3),
            next ? QPoint(L + 4, B - 4) : QPoint(R - 5, B - 4),
            next ? QPoint(R - 4, T + 7) : QPoint(L + 3, T + 7),
        };
        p.setPen(Black);
        p.setBrush(Black);
        p.drawPolygon(triangle, 3);
        p.setBrush(Qt::NoBrush);
    }
}

void TfrmCalPop::PaintSelection(QPainter &p, int n)
{
    if (n <= 0 || n >= 42 || DayCells[n] == BlankCell)
        return;
    QFont bold = m_font;
    bold.setBold(true);
    // The old cell is cleared before the new one is drawn, so the result is still right if both
    // are the same cell. Clearing the full cell also removes the old border lines.
    if (PreviousCell > 0 && PreviousCell <= 42) {
        p.setFont(m_font);
        const QRect previous = CellRect(PreviousCell);
        p.fillRect(previous, Silver);
        TextCentred(p, previous, DayCells[PreviousCell], DayColor(PreviousCell), true);
    }
    p.setFont(bold);
    const QRect cell = CellRect(n);
    TextCentred(p, cell, DayCells[n], DayColor(n), true);
    const int L = cell.left();
    const int T = cell.top();
    const int R = cell.left() + cell.width();
    const int B = cell.top() + cell.height();
    LinePen pen(p);
    // Gray at the top and left with white at the bottom and right makes the cell look pressed in,
    // the reverse of the buttons.
    pen.MoveTo(L, B - 1);
    pen.LineTo(L, T, Gray);
    pen.LineTo(R - 1, T, Gray);
    pen.LineTo(R - 1, B - 1, White);
    pen.LineTo(L, B - 1, White);
    p.setFont(m_font);
}

void TfrmCalPop::DrawSelection(int n)
{
    // A painter cannot work on a null image, so the canvas must exist before one is opened on it.
    EnsureCanvas();
    {
        QPainter p(&m_canvas);
        PaintSelection(p, n);
    }
    // Only the two cells touched are sent to the screen. That is enough while the month stays the
    // same; otherwise the caller needs FullRepaint().
    QRegion changed;
    if (n > 0 && n <= 42)
        changed += CellRect(n);
    if (PreviousCell > 0 && PreviousCell <= 42)
        changed += CellRect(PreviousCell);
    update(changed);
}

void TfrmCalPop::FormKeyDown(int key)
{
    // Compares with the values MoveBy() saved, so it is valid after a single move only. The year
    // keys may move several times, and the last step would hide the change of year; they repaint
    // everything without asking.
    const auto afterMove = [this] {
        if (Month != PreviousMonth || Year != PreviousYear)
            FullRepaint();
        else
            DrawSelection(SelectedCell);
    };
    switch (key) {
    case Qt::Key_Left:
        MoveBy(-1);
        afterMove();
        break;
    case Qt::Key_Right:
        MoveBy(1);
        afterMove();
        break;
    case Qt::Key_Up:
        MoveBy(-7);
        afterMove();
        break;
    case Qt::Key_Down:
        MoveBy(7);
        afterMove();
        break;
    case Qt::Key_PageUp:
        MonthBack();
        FullRepaint();
        break;
    case Qt::Key_PageDown:
        MonthForward();
        FullRepaint();
        break;
    case Qt::Key_Home:
        YearForward();
        FullRepaint();
        break;
    case Qt::Key_End:
        YearBack();
        FullRepaint();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The date is handed to the field before the dialog ends with result 1; cancelling ends it
        // with -1 and leaves the field alone.
        Edit->SetDate(Date);
        done(1);
        break;
    case Qt::Key_Escape:
        FormCancel();
        break;
    default:
        break;
    }
}

void TfrmCalPop::FormMouseDown(int x, int y)
{
    if (Inside(PreviousButtonRect(), x, y)) {
        MonthBack();
        FullRepaint();
    }
    if (Inside(NextButtonRect(), x, y)) {
        MonthForward();
        FullRepaint();
    }
    if (Inside(GridRect(), x, y)) {
        Tracking = true;
        const int n = CellAt(x, y);
        if (HoldsDay(n)) {
            // Days fill consecutive cells, so the distance between cells is the distance in days:
            // from cell 13 to cell 20 is 7 days forward.
            MoveBy(n - SelectedCell);
            DrawSelection(n);
        } else {
            // Pressing on a blank cell must not count as a choice, or the release would close the
            // popup.
            Tracking = false;
        }
    }
}

void TfrmCalPop::FormMouseMove(int x, int y)
{
    if (!Tracking || !Inside(GridRect(), x, y))
        return;
    const int n = CellAt(x, y);
    // Skipping the current cell saves repainting for each small movement inside it. Blank cells
    // keep the last day selected.
    if (HoldsDay(n) && n != SelectedCell) {
        MoveBy(n - SelectedCell);
        DrawSelection(n);
    }
}

// The release counts wherever the mouse is, even outside the grid, and takes the last day
// selected. One without a press on a day, as after an arrow button, does nothing.
void TfrmCalPop::FormMouseUp()
{
    if (!Tracking)
        return;
    Tracking = false;
    Edit->SetDate(Date);
    done(1);
}

void TfrmCalPop::FormCancel()
{
    Tracking = false;
    done(-1);
}

// QDialog's own ways of closing come through here and would give result 0; this sends them down
// the same path as Escape.
void TfrmCalPop::reject()
{
    FormCancel();
}

void TfrmCalPop::paintEvent(QPaintEvent *e)
{
    EnsureCanvas();
    QPainter p(this);
    p.drawImage(e->rect(), m_canvas, e->rect());
}

void TfrmCalPop::keyPressEvent(QKeyEvent *e)
{
    // Accepted whatever the key, so that it does not travel on to the parent. QDialog's handling
    // is not called, which is why Enter and Escape are treated in FormKeyDown().
    e->accept();
    RunGuarded(this, [this, e] { FormKeyDown(e->key()); });
}

void TfrmCalPop::mousePressEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    RunGuarded(this, [this, at] { FormMouseDown(at.x(), at.y()); });
}

void TfrmCalPop::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    RunGuarded(this, [this, at] { FormMouseMove(at.x(), at.y()); });
}

void TfrmCalPop::mouseReleaseEvent(QMouseEvent *)
{
    RunGuarded(this, [this] { FormMouseUp(); });
}
