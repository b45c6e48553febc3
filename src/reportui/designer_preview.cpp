// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's page view.
#include "reportui/designer_preview.h"

#include "reportlib/expression.h"
#include "reportlib/listrender.h"
#include "reportlib/listrun.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace reportlib {

namespace {

// Taken off on both sides by pageRect, so a widget 520 pixels wide leaves 496 for the page.
constexpr double FrameSpace = 12.0;   // pixels around the page
constexpr double EdgeGrip = 4.0;      // pixels either side of a column edge

// An expression that does not parse counts as reading no sample, so its text stays upright. One
// sampled field among several is enough for a yes.
bool ReadsSampled(const QString &expression, const QSet<QString> &sampled)
{
    if (sampled.isEmpty())
        return false;
    TExpression parsed;
    if (!parsed.parse(expression))
        return false;
    const QStringList names = parsed.fieldNames();
    return std::any_of(names.begin(), names.end(), [&](const QString &name) { return sampled.contains(name); });
}

// Names are compared with their case, and the first of two equal names wins. On a miss, value
// stays as the caller set it.
class TFields : public TFieldSource {
public:
    explicit TFields(const QList<TReportField> &fields) : m_fields(fields) {}
    bool field(const QString &name, QString &value) const override
    {
        for (const TReportField &f : m_fields)
            if (f.name == name) {
                value = f.contents;
                return true;
            }
        return false;
    }

private:
    // Only a reference, so the list must outlive this object; do not construct it from a
    // temporary.
    const QList<TReportField> &m_fields;
};

// How many sample lines leave room for the summary on the first page, so
// that the page view shows the sums too; 0 (as many as fit) without one.
int LinesLeavingSummary(const TListProject &project, const QList<TReportField> &fields)
{
    // Finds the count by trial: one run measures how many lines fit without the summary, then
    // complete runs with ever fewer lines are made until everything stays on one page. If 30 lines
    // fit and the summary takes the room of two, 30 and 29 spill over and 28 is returned. A run
    // that fails gives 0.
    if (!project.summary.visible || project.summary.texts.isEmpty())
        return 0;
    const TFields source(fields);
    QString error;
    TListRun full;
    if (!full.prepare(project, source, &error) || !full.newPage(&error))
        return 0;
    int fit = 0;
    // The cap ends the loop even if the page never fills up.
    while (fit < 10000 && full.printLine(true, &error) == TListRun::LinePrinted)
        ++fit;
    for (int lines = fit; lines > 1; --lines) {
        // Each attempt needs a fresh run, because finish adds the summary to the pages already
        // laid out.
        TListRun run;
        if (!run.prepare(project, source, &error) || !run.newPage(&error))
            return 0;
        for (int i = 0; i < lines; ++i)
            run.printLine(true, &error);
        if (!run.finish(&error))
            return 0;
        if (run.pages().pageCount() <= 1)
            return lines;
    }
    // Reached when no count above one kept to a single page; the view still shows one line.
    return 1;
}

} // namespace

// Partly transparent, so that the content beyond the margin stays readable under the red.
QColor TDesignerPreview::OverflowColor()
{
    return QColor(0xE0, 0x20, 0x20, 90);
}

// Mouse tracking delivers moves without a pressed button, which the cursor change over an edge
// depends on. The opaque attribute stops Qt from clearing the background, so paintEvent has to
// fill the whole widget itself.
TDesignerPreview::TDesignerPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vorschau"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Die erste Seite, wie sie gedruckt wird. Ziehen Sie eine Spaltenkante, um die Breite zu ändern; "
                              "ein Klick wählt die Spalte. Kursiv: Beispielwerte für leere Felder."));
}

void TDesignerPreview::setProject(const TListProject &project, const QList<TReportField> &fields,
                                  const QSet<QString> &sampled)
{
    m_project = project;
    m_fields = fields;
    m_sampled = sampled;
    // Counted here and kept, because the trial runs are too much work for every repaint. A drag
    // changes m_project without passing through here, so the count stays the same while the mouse
    // moves.
    m_lines = LinesLeavingSummary(m_project, m_fields);
    // The new project may have fewer columns; a drag that went on would index past the end in
    // mouseMoveEvent.
    if (m_dragColumn >= m_project.columns.size())
        m_dragColumn = -1;
    update();
}

// The index is stored unchecked; paintEvent draws no selection for one out of range, such as -1.
void TDesignerPreview::setSelectedColumn(int index)
{
    m_selected = index;
    update();
}

// Returns a marked copy, so the italics never get into m_project. Italics that the project sets
// itself are kept.
TListProject TDesignerPreview::shownProject() const
{
    // Values that stand in for empty fields read as samples: their cells
    // and texts are drawn in italics.
    TListProject shown = m_project;
    for (TListColumn &column : shown.columns)
        if (ReadsSampled(column.expression, m_sampled))
            column.font.italic = true;
    for (TBand *band : {&shown.title, &shown.pageHeader, &shown.pageFooter, &shown.summary})
        for (TBandText &text : band->texts)
            if (ReadsSampled(text.expression, m_sampled))
                text.font.italic = true;
    return shown;
}

// Draws with the page's corner at the painter's origin, so the caller moves the painter first.
// Each call replaces m_errors, even though the method is const.
void TDesignerPreview::renderPage(QPainter &painter, double dotsPerMm) const
{
    QStringList errors;
    RenderSamplePage(shownProject(), m_fields, m_lines, painter, dotsPerMm, &errors);
    m_errors = errors;
}

QRectF TDesignerPreview::pageRect() const
{
    const double pageW = std::max(1.0, m_project.pageWidthMm());
    const double pageH = std::max(1.0, m_project.pageHeightMm());
    const double availW = std::max(1.0, width() - 2 * FrameSpace);
    const double availH = std::max(1.0, height() - 2 * FrameSpace);
    const double scale = std::min(availW / pageW, availH / pageH);
    const QSizeF size(pageW * scale, pageH * scale);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

double TDesignerPreview::dotsPerMm() const
{
    return pageRect().width() / std::max(1.0, m_project.pageWidthMm());
}

// Edge 0 is the left margin and edge columns.size() the right end of the last column, in widget
// pixels. Painting and hit testing both use it, so the grips stay on the lines drawn.
double TDesignerPreview::edgeX(int edge) const
{
    double mm = m_project.page.marginLeftMm;
    for (int i = 0; i < edge && i < m_project.columns.size(); ++i)
        mm += m_project.columns.at(i).widthMm;
    return pageRect().left() + mm * dotsPerMm();
}

QSize TDesignerPreview::sizeHint() const
{
    return {520, 640};
}

QSize TDesignerPreview::minimumSizeHint() const
{
    return {240, 300};
}

void TDesignerPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF page = pageRect();
    painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 70));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The shift and the clip apply to the page only; the guides below use widget coordinates and
    // need them undone. The clip keeps columns that are too wide from running over the frame.
    painter.save();
    painter.translate(page.topLeft());
    painter.setClipRect(QRectF(QPointF(0, 0), page.size()));
    renderPage(painter, dotsPerMm());
    painter.restore();

    // The margins and the selected column, as guides that do not print.
    const double dpm = dotsPerMm();
    const QRectF printable(page.left() + m_project.page.marginLeftMm * dpm, page.top() + m_project.page.marginTopMm * dpm,
                           m_project.printableWidthMm() * dpm, m_project.printableHeightMm() * dpm);
    // Without smoothing, the one pixel guide lines stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0x9A, 0xB8, 0xD8), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(printable);
    // What lies beyond the right margin does not print where it is meant
    // to: it is marked in red.
    const double right = edgeX(int(m_project.columns.size()));
    // Half a pixel of tolerance keeps rounding from marking columns that just fit.
    if (right > printable.right() + 0.5) {
        const QRectF beyond(QPointF(printable.right(), printable.top()), QPointF(right, printable.bottom()));
        painter.fillRect(beyond, OverflowColor());
        painter.setPen(QPen(QColor(0xCC, 0, 0), 1));
        painter.drawLine(beyond.topLeft(), beyond.bottomLeft());
    }
    if (m_selected >= 0 && m_selected < m_project.columns.size()) {
        const QRectF column(QPointF(edgeX(m_selected), printable.top()), QPointF(edgeX(m_selected + 1), printable.bottom()));
        painter.fillRect(column, QColor(0x33, 0x77, 0xCC, 28));
        painter.setPen(QPen(QColor(0x33, 0x77, 0xCC), 1));
        painter.drawRect(column);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        // A one pixel outline reaches one pixel beyond its rectangle at the right and bottom,
        // hence the adjustment.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Returns the column whose right edge is under the pointer, so the left edge of the first column
// cannot be dragged. The search runs from the right: with edges at 100 and 103 and the pointer at
// 102, the right one wins, so a very narrow column can be pulled wider again.
int TDesignerPreview::edgeAt(const QPointF &pos) const
{
    const QRectF page = pageRect();
    if (pos.y() < page.top() || pos.y() > page.bottom())
        return -1;
    for (int i = int(m_project.columns.size()) - 1; i >= 0; --i)
        if (std::abs(pos.x() - edgeX(i + 1)) <= EdgeGrip)
            return i;
    return -1;
}

int TDesignerPreview::columnAt(const QPointF &pos) const
{
    const QRectF page = pageRect();
    if (pos.y() < page.top() || pos.y() > page.bottom())
        return -1;
    // A shared edge belongs to the column on its right, so no point hits two columns.
    for (int i = 0; i < m_project.columns.size(); ++i)
        if (pos.x() >= edgeX(i) && pos.x() < edgeX(i + 1))
            return i;
    return -1;
}

void TDesignerPreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The edge is tested before the column, so a press within the grip starts a drag and does not
    // select.
    const int edge = edgeAt(event->position());
    if (edge >= 0) {
        m_dragColumn = edge;
        m_dragStartX = event->position().x();
        m_dragStartWidth = m_project.columns.at(edge).widthMm;
        return;
    }
    const int column = columnAt(event->position());
    if (column >= 0)
        emit columnClicked(column);
}

void TDesignerPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragColumn >= 0) {
        // Computed from the start of the drag and not from the previous move, so rounding does not
        // add up. From 25 mm, 30 pixels to the right at 2 pixels per mm give 40 mm. Only this
        // widget's copy changes until the button is released.
        const double width = std::max(MinimumColumnWidthMm,
                                      m_dragStartWidth + (event->position().x() - m_dragStartX) / dotsPerMm());
        // A tenth of a millimetre is as fine as the width field shows.
        m_project.columns[m_dragColumn].widthMm = std::round(width * 10.0) / 10.0;
        update();
        return;
    }
    setCursor(edgeAt(event->position()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TDesignerPreview::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragColumn < 0 || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const int column = m_dragColumn;
    // The drag is ended and the width read before the signal goes out, because a connected slot
    // may call setProject and replace m_project.
    m_dragColumn = -1;
    const double width = m_project.columns.at(column).widthMm;
    // A press and release on an edge without a change of width sends no signal.
    if (width != m_dragStartWidth)
        emit columnWidthChanged(column, width);
}

} // namespace reportlib
