// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's page view: the first page of the list project as a run lays
// it out, with the defined field values as sample lines, fitted into the
// widget. The edges of the columns can be dragged to change their widths; a
// click selects the column under the mouse. Columns reaching beyond the
// right margin are marked in red there.
#pragma once

#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace reportlib {

class TDesignerPreview : public QWidget {
    Q_OBJECT

public:
    explicit TDesignerPreview(QWidget *parent = nullptr);

    // The layout and the field values to show; sampled names the fields
    // whose values stand in for empty ones (they are drawn in italics).
    void setProject(const TListProject &project, const QList<TReportField> &fields, const QSet<QString> &sampled);
    void setSelectedColumn(int index);

    // Draws the page as the widget shows it, onto painter at dotsPerMm with
    // the origin at the page's top-left corner (also for a PDF of the view).
    void renderPage(QPainter &painter, double dotsPerMm) const;
    // The messages of the expressions that failed on the last drawing.
    QStringList errors() const { return m_errors; }

    // Where the page lies in the widget, and the scale, for the tests that
    // drag a column edge.
    QRectF pageRect() const;
    double dotsPerMm() const;
    // The x position in the widget of a column edge (0 = left edge of the
    // first column, columns.size() = right edge of the last).
    double edgeX(int edge) const;

    // The red over the part of the columns beyond the right margin.
    static QColor OverflowColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A drag of a column's right edge ended with the new width.
    void columnWidthChanged(int index, double widthMm);
    void columnClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TListProject shownProject() const;
    int edgeAt(const QPointF &pos) const;  // the column whose right edge is there, or -1
    int columnAt(const QPointF &pos) const;

    TListProject m_project;
    QList<TReportField> m_fields;
    QSet<QString> m_sampled;
    int m_lines = 0;  // sample lines drawn; 0: as many as fit
    int m_selected = -1;
    int m_dragColumn = -1;
    double m_dragStartX = 0;
    double m_dragStartWidth = 0;
    mutable QStringList m_errors;
};

} // namespace reportlib
