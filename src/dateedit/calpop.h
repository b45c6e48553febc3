// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar popup of the date edit field: a borderless modal month view,
// painted entirely by itself, in which a day is picked with the keyboard or
// the mouse and handed back to the field through its SetDate.
#pragma once

#include "dates/datetime.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>

class TDateEdit;

class TfrmCalPop : public QDialog {
    Q_OBJECT

public:
    // Measures the font, sizes and places the window against the field and
    // starts on the field's date (today for an empty text). A text that is
    // no date raises EConvertError "'<text>' ist kein gültiges Datum", and no
    // popup exists.
    explicit TfrmCalPop(TDateEdit *owner);

    // The handlers of the form; the Qt events call them.
    void FormKeyDown(int key);
    void FormMouseDown(int x, int y);
    void FormMouseMove(int x, int y);
    void FormMouseUp();
    void FormPaint();
    void FormCancel();

    int FirstWeekday() const;
    // Days of month m, February judged by the current Year.
    int DaysInMonth(int m) const;
    void FillDayCells();
    // Moves Date by d days and remembers the cell and date it came from. A
    // move that would leave the years 1 to 9999 stops at the first or last
    // day of that range.
    void MoveBy(int d);
    void MonthBack();
    void MonthForward();
    void YearForward();
    void YearBack();
    bool HoldsDay(int n) const;
    // The cell under a point of the grid, or -1 outside its inner area.
    int CellAt(int x, int y) const;
    void DrawSelection(int n);
    // Paints the whole window from the current state and shows it.
    void FullRepaint();

    // The rectangles of the window's regions (right and bottom exclusive).
    QRect PreviousButtonRect() const;
    QRect NextButtonRect() const;
    QRect TitleRect() const;
    QRect DayNameRect(int c) const;
    QRect GridRect() const;
    QRect CellRect(int n) const;

    // The drawing surface: what the window shows, pixel for pixel.
    const QImage &Canvas() const { return m_canvas; }

    // The font that stands in for "MS Sans Serif" at 6 points, and the
    // average width and height measured from it.
    const QFont &CalendarFont() const { return m_font; }
    int AverageCharWidth() const { return m_averageWidth; }
    int CharHeight() const { return m_charHeight; }

    TDateTime Date = 0;
    qint16 ColumnUnit = 0;
    qint16 RowHeight = 0;
    std::array<QString, 43> DayCells; // 1 to 42; element 0 unused
    qint16 SelectedCell = 0;
    qint16 PreviousCell = 0;
    bool Tracking = false;
    quint16 Day = 0;
    quint16 Year = 0;
    quint16 Month = 0;
    quint16 PreviousDay = 0;
    quint16 PreviousYear = 0;
    quint16 PreviousMonth = 0;
    TDateEdit *Edit = nullptr;

public Q_SLOTS:
    // A close by the window system counts as Escape.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void SplitDate();
    QColor DayColor(int n) const;
    void PaintFrame(QPainter &p);
    void PaintTitle(QPainter &p);
    void PaintDayNames(QPainter &p);
    void PaintDays(QPainter &p);
    void PaintButtons(QPainter &p);
    void PaintSelection(QPainter &p, int n);
    void EnsureCanvas();

    QFont m_font;
    int m_averageWidth = 0;
    int m_charHeight = 0;
    QImage m_canvas;
};
