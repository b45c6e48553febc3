// SPDX-License-Identifier: GPL-3.0-or-later
// Laying out a list run: page structure, lines, breaks, aggregates.
#include "reportlib/listrun.h"

#include <cmath>

namespace reportlib {

// The evaluation context of the run at one moment: the live field source,
// the page, and the aggregate states in force.
class TListRun::Context : public TEvalContext {
public:
    // The state vectors are passed in and held by reference because printLine() evaluates its
    // cells against copies that are not committed yet, while bands read m_report and m_pageState.
    // Both vectors must outlive the context.
    Context(const TListRun &run, const std::vector<TAggregateState> &report, const std::vector<TAggregateState> &page)
        : m_run(run), m_report(report), m_page(page) {}
    bool field(const QString &name, QString &value) const override { return m_run.m_fields->field(name, value); }
    int page() const override { return m_run.m_page + 1; }
    // The total is not known while pages are still being laid out. drawBand() therefore puts off
    // the band texts that ask for it, and finish() evaluates them with the real count.
    int pages() const override { return 0; }
    TValue aggregate(int index) const override
    {
        // The index counts over the calls of all expressions of the run, not within one
        // expression, and is valid for m_calls and each state vector alike.
        const TAggregateCall &call = m_run.m_calls.at(index);
        const size_t i = static_cast<size_t>(index);
        switch (call.scope) {
        case TAggregateCall::Report:
            return m_report[i].value(call.kind);
        case TAggregateCall::Page:
            return m_page[i].value(call.kind);
        case TAggregateCall::Carried:
            // A carried value is the sum the report state had reached when the page began. It
            // ignores the kind of the call and stays the same for the whole page, whatever lines
            // follow.
            return m_run.m_carried[i].value(TAggregateCall::Sum);
        }
        return {};
    }

private:
    const TListRun &m_run;
    const std::vector<TAggregateState> &m_report;
    const std::vector<TAggregateState> &m_page;
};

namespace {

// A context frozen at a moment, for the texts that wait for Pages().
class SnapshotContext : public TEvalContext {
public:
    // Holds references to the field values and aggregates of one Deferred entry, so that entry
    // must stay in place while the context is in use.
    SnapshotContext(const QHash<QString, QString> &fields, const std::vector<TValue> &aggregates, int page, int pages)
        : m_fields(fields), m_aggregates(aggregates), m_page(page), m_pages(pages) {}
    bool field(const QString &name, QString &value) const override
    {
        const auto it = m_fields.constFind(name);
        if (it == m_fields.constEnd())
            return false;
        value = *it;
        return true;
    }
    int page() const override { return m_page; }
    int pages() const override { return m_pages; }
    TValue aggregate(int index) const override { return m_aggregates.at(static_cast<size_t>(index)); }

private:
    const QHash<QString, QString> &m_fields;
    const std::vector<TValue> &m_aggregates;
    int m_page, m_pages;
};

} // namespace

// Compiles the expressions of all bands and columns into one flat list, with the index of each
// group's first entry kept aside, and resets what an earlier run left. The project is copied, but
// the field source is kept as a pointer and read again for every line and band: it must live until
// finish() has returned. On failure the run must not be used before another prepare() succeeds.
bool TListRun::prepare(const TListProject &project, const TFieldSource &fields, QString *error)
{
    m_project = project;
    m_fields = &fields;
    m_compiled.clear();
    m_calls.clear();
    m_callTexts.clear();
    m_deferred.clear();
    // Font indices belong to the page list, so it has to be replaced before the first fontIndex()
    // call below.
    m_pages = TPageList();
    m_page = -1;
    m_lines = m_linesOnPage = 0;

    const auto compile = [&](const QString &text, const TBandText *bandText, const TListColumn *column,
                             const TFontSpec &font) {
        Compiled c;
        TExpressionError e;
        // The third argument is the run-wide index of the expression's first aggregate call. If
        // two calls are collected already, the calls of this expression begin at 2, which is where
        // the loop below appends them; m_callTexts grows in step so that both lists share the
        // index.
        if (!c.expression.parse(text, &e, static_cast<int>(m_calls.size()))) {
            if (error)
                *error = e.message;
            return false;
        }
        for (const TAggregateCall &call : c.expression.aggregates()) {
            m_calls.append(call);
            m_callTexts.push_back(text);
        }
        // These point into the lists of m_project, so its bands and columns must not be changed
        // after compiling. setPage() replaces only the page setup and leaves them valid.
        c.text = bandText;
        c.column = column;
        c.font = m_pages.fontIndex(font);
        m_compiled.push_back(std::move(c));
        return true;
    };
    const auto compileBand = [&](const TBand &band, int &first) {
        // Texts are compiled in band order, which lets bandHeight() and drawBand() find text i of
        // the band at first + i. An invisible band is compiled too, so an error in it still fails
        // prepare().
        first = static_cast<int>(m_compiled.size());
        for (const TBandText &t : band.texts) {
            if (!compile(t.expression, &t, nullptr, t.font))
                return false;
        }
        return true;
    };
    m_headerFont = m_pages.fontIndex(m_project.headerFont);
    if (!compileBand(m_project.title, m_titleFirst) || !compileBand(m_project.pageHeader, m_headerFirst)
        || !compileBand(m_project.pageFooter, m_footerFirst) || !compileBand(m_project.summary, m_summaryFirst))
        return false;
    m_columnFirst = static_cast<int>(m_compiled.size());
    for (const TListColumn &col : m_project.columns) {
        if (!compile(col.expression, nullptr, &col, col.font))
            return false;
    }
    // Sized only now that every call is known: each vector has one state per call, whatever its
    // scope, so that one index serves all three.
    m_report.assign(m_calls.size(), TAggregateState());
    m_pageState.assign(m_calls.size(), TAggregateState());
    m_carried.assign(m_calls.size(), TAggregateState());
    setPage(m_project.page);
    return true;
}

void TListRun::setPage(const TPageSetup &page)
{
    // Once a page has begun, its geometry is fixed for the run; a later call does nothing.
    // prepare() sets m_page back to -1 before it calls this.
    if (m_page >= 0)
        return;
    m_project.page = page;
    m_pages.pageWidthMm = m_project.pageWidthMm();
    m_pages.pageHeightMm = m_project.pageHeightMm();
    m_pages.orientation = page.orientation;
    m_pages.paper = page.paper;
}

// Replaces lines with the broken text and its measured widths, which placeLines() later needs for
// alignment and clipping. Without wrap the result is exactly one line, however wide, with line
// feeds turned into blanks. With wrap each paragraph gives at least one line.
void TListRun::breakLines(const TFontMetricsMm &m, const QString &text, double width, bool wrap,
                          Lines &lines) const
{
    lines.clear();
    if (!wrap) {
        QString line = text.contains(u'\n') ? QString(text).replace(u'\n', u' ') : text;
        const double w = m.width(line);
        lines.append(std::move(line), w);
        return;
    }
    const double space = m.width(u" ");
    for (const QStringView paragraph : QStringView(text).split(u'\n')) {
        // Words joined by single blanks, greedily; a word wider than the
        // box is cut by characters. The line being built is kept as the
        // span of the paragraph it covers, never copied while it grows.
        qsizetype lineStart = 0, lineEnd = 0;
        double lineWidth = 0;
        bool lineEmpty = true;
        const auto emitLine = [&] {
            lines.append(paragraph.mid(lineStart, lineEnd - lineStart).toString(), lineWidth);
            lineEmpty = true;
            lineWidth = 0;
        };
        qsizetype wordStart = 0;
        while (wordStart <= paragraph.size()) {
            qsizetype wordEnd = paragraph.indexOf(u' ', wordStart);
            if (wordEnd < 0)
                wordEnd = paragraph.size();
            const QStringView word = paragraph.mid(wordStart, wordEnd - wordStart);
            if (lineEmpty && word.isEmpty()) {
                // Blanks at the start of a line are not printed.
                wordStart = wordEnd + 1;
                // Past the last word wordStart is one more than the paragraph's size; the limit
                // keeps the span inside the paragraph for the final append.
                lineStart = lineEnd = std::min(wordStart, paragraph.size());
                continue;
            }
            const double wordWidth = m.width(word);
            // With a width of 10, words 4 wide and a blank of 1, the second word fits (4 + 1 + 4 =
            // 9) and the third does not (9 + 1 + 4 = 14), so the line goes out with two words and
            // the third starts the next one.
            if (!lineEmpty && lineWidth + space + wordWidth <= width) {
                lineEnd = wordEnd;
                lineWidth += space + wordWidth;
            } else {
                if (!lineEmpty)
                    emitLine();
                lineStart = wordStart;
                lineEnd = wordEnd;
                lineWidth = wordWidth;
                lineEmpty = false;
                if (wordWidth > width && word.size() > 1) {
                    // Cut into pieces of as many characters as fit, at
                    // least one each; the last piece goes on as the line.
                    double piece = 0;
                    for (qsizetype i = wordStart; i < wordEnd; ++i) {
                        const double w = m.width(paragraph.mid(i, 1));
                        // The first test keeps one character per piece even when the box is
                        // narrower than it; without it empty pieces would be emitted. With
                        // characters 4 wide and a width of 10, "abcde" becomes "ab" and "cd", and
                        // "e" stays as the open line that following words may join.
                        if (i > lineStart && piece + w > width) {
                            lineEnd = i;
                            lineWidth = piece;
                            emitLine();
                            lineStart = i;
                            // emitLine() has just marked the line as empty, but the rest of the
                            // word is already in it.
                            lineEmpty = false;
                            piece = 0;
                        }
                        piece += w;
                    }
                    lineEnd = wordEnd;
                    lineWidth = piece;
                }
            }
            wordStart = wordEnd + 1;
        }
        // An empty paragraph ends here as an empty line: "a\n\nb" gives three lines. placeLines()
        // draws nothing for the middle one, yet it still takes its height.
        lines.append(paragraph.mid(lineStart, lineEnd - lineStart).toString(), lineEmpty ? 0.0 : lineWidth);
    }
}

// Adds the lines to the page m_page points at, one line height apart, with top as the upper edge
// of the first. maxLines 0 means no limit; lines beyond the limit are dropped.
void TListRun::placeLines(int font, const Lines &lines, double left, double top, double width, TAlign align,
                          int maxLines)
{
    const TFontMetricsMm &m = m_pages.metrics(font);
    const int n = maxLines > 0 ? std::min(maxLines, static_cast<int>(lines.size())) : static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        const QString &line = lines.texts.at(i);
        if (line.isEmpty())
            continue;
        const double w = lines.widths[static_cast<size_t>(i)];
        // For a box at 20 that is 50 wide and a text of 12, right alignment gives 58 and centring
        // 39. A text wider than its box starts left of it in both cases, which is why clipping
        // below covers both edges.
        double x = left;
        if (align == TAlign::Right)
            x = left + width - w;
        else if (align == TAlign::Center)
            x = left + (width - w) / 2;
        const double baseline = top + m.ascent() + i * m.height();
        if (w > width + 1e-6)
            m_pages.addClippedText(m_page, font, x, baseline, line, left, left + width);
        else
            m_pages.addText(m_page, font, x, baseline, line);
        // Marks the item just added as a further line of the same text, so this must directly
        // follow the add calls.
        if (i > 0)
            m_pages.pages[static_cast<size_t>(m_page)].back().flags |= TPageItem::Continues;
    }
}

// A set height wins over the content. Otherwise the height reaches to the lowest box: texts at 0
// with height 4 and at 5 with height 6 give 11. A box without a height counts as one line of its
// font, even if its text wraps to more.
double TListRun::bandHeight(const TBand &band, int firstCompiled)
{
    if (!band.visible)
        return 0;
    if (band.heightMm > 0)
        return band.heightMm;
    double h = 0;
    for (int i = 0; i < band.texts.size(); ++i) {
        const TBandText &t = band.texts.at(i);
        const double th = t.heightMm > 0 ? t.heightMm : m_pages.metrics(m_compiled[static_cast<size_t>(firstCompiled + i)].font).height();
        h = std::max(h, t.yMm + th);
    }
    return h;
}

// Evaluates every call in index order, so that a SnapshotContext can look results up by the same
// index after the states have moved on.
std::vector<TValue> TListRun::aggregateValues(const std::vector<TAggregateState> &report,
                                              const std::vector<TAggregateState> &page) const
{
    Context context(*this, report, page);
    std::vector<TValue> values;
    values.reserve(m_calls.size());
    for (int i = 0; i < m_calls.size(); ++i)
        values.push_back(context.aggregate(i));
    return values;
}

// Prints the band's texts with the fields and aggregates as they stand now, and does not advance
// m_y; the caller adds bandHeight() itself. An error leaves the texts before it on the page.
bool TListRun::drawBand(const TBand &band, int firstCompiled, double top, QString *error)
{
    if (!band.visible)
        return true;
    const double left = m_project.page.marginLeftMm;
    Context context(*this, m_report, m_pageState);
    Lines lines;
    for (int i = 0; i < band.texts.size(); ++i) {
        const int index = firstCompiled + i;
        const Compiled &c = m_compiled[static_cast<size_t>(index)];
        const TBandText &t = *c.text;
        // By the time the total is known the field source shows another record and the page totals
        // have been reset, so everything but the total is frozen here. A field the source does not
        // have is left out, and the lookup in finish() then fails just as it would now.
        if (c.expression.usesPages()) {
            Deferred d;
            d.page = m_page;
            d.compiled = index;
            d.left = left + t.xMm;
            d.top = top + t.yMm;
            for (const QString &name : c.expression.fieldNames()) {
                QString value;
                if (m_fields->field(name, value))
                    d.fields.insert(name, value);
            }
            d.aggregates = aggregateValues(m_report, m_pageState);
            d.pageNumber = m_page + 1;
            m_deferred.push_back(std::move(d));
            continue;
        }
        TValue value;
        TExpressionError e;
        if (!c.expression.evaluate(context, value, &e)) {
            if (error)
                *error = e.message;
            return false;
        }
        const TFontMetricsMm &m = m_pages.metrics(c.font);
        breakLines(m, TExpression::display(value), t.widthMm, t.wrap, lines);
        // Only whole lines are printed, but at least one: a box 10 high takes two lines of 4, and
        // a box 3 high still takes one.
        const int maxLines = t.heightMm > 0 ? std::max(1, static_cast<int>(t.heightMm / m.height())) : 0;
        placeLines(c.font, lines, left + t.xMm, top + t.yMm, t.widthMm, t.align, maxLines);
    }
    if (band.lineBelow) {
        const double h = bandHeight(band, firstCompiled);
        m_pages.addLine(m_page, left, top + h, left + m_project.printableWidthMm(), top + h);
    }
    return true;
}

// Opens a page and lays out everything above the detail lines, leaving m_y at the first line's top
// and m_bodyBottom at the limit for the lines. The states are switched before any band is drawn,
// so that the page header already sees the new page's carried sums and empty page totals.
bool TListRun::beginPage(QString *error)
{
    ++m_page;
    m_pages.pages.emplace_back();
    m_linesOnPage = 0;
    m_carried = m_report;
    m_pageState.assign(m_calls.size(), TAggregateState());
    const TListProject &p = m_project;
    double y = p.page.marginTopMm;
    if (m_page == 0) {
        if (!drawBand(p.title, m_titleFirst, y, error))
            return false;
        y += bandHeight(p.title, m_titleFirst);
    }
    if (!drawBand(p.pageHeader, m_headerFirst, y, error))
        return false;
    y += bandHeight(p.pageHeader, m_headerFirst);

    if (p.columnHeader.visible && !p.columns.isEmpty()) {
        const TFontMetricsMm &m = m_pages.metrics(m_headerFont);
        const double h = p.columnHeader.heightMm > 0 ? p.columnHeader.heightMm : m.height() + 2 * m_vpad;
        double x = p.page.marginLeftMm;
        Lines lines;
        for (const TListColumn &col : p.columns) {
            const double inner = std::max(0.0, col.widthMm - 2 * p.cellPaddingMm);
            breakLines(m, col.title, inner, false, lines);
            placeLines(m_headerFont, lines, x + p.cellPaddingMm, y + m_vpad, inner, col.align, 1);
            x += col.widthMm;
        }
        if (p.columnHeader.lineBelow || p.gridLines)
            m_pages.addLine(m_page, p.page.marginLeftMm, y + h, x, y + h);
        y += h;
    }
    m_y = y;
    // The footer is drawn only when the page ends, so its room is kept free from the start. On a
    // page 297 high with a bottom margin of 15 and a footer of 10 the lines end at 272, the very
    // position endPage() works out as the footer's top.
    const double reserve = p.pageFooter.visible ? bandHeight(p.pageFooter, m_footerFirst) : 0;
    m_bodyBottom = p.pageHeightMm() - p.page.marginBottomMm - reserve;
    return true;
}

// Comes after the page's last line because page totals in the footer must include it.
bool TListRun::endPage(QString *error)
{
    const TListProject &p = m_project;
    if (!p.pageFooter.visible)
        return true;
    const double top = p.pageHeightMm() - p.page.marginBottomMm - bandHeight(p.pageFooter, m_footerFirst);
    return drawBand(p.pageFooter, m_footerFirst, top, error);
}

// Closes the current page before opening the next: the footer needs the old page number and page
// totals, both of which beginPage() replaces. The first call has no page to close.
bool TListRun::newPage(QString *error)
{
    if (m_page >= 0) {
        if (!endPage(error))
            return false;
        m_pages.pageFinished(m_page);
    }
    return beginPage(error);
}

// Adds the current record to the states passed in, while the arguments are evaluated against the
// committed m_report and m_pageState. If one call fails, those before it are already added, so
// callers should pass copies as printLine() does.
bool TListRun::addAggregates(std::vector<TAggregateState> &report, std::vector<TAggregateState> &page,
                             QString *error)
{
    Context context(*this, m_report, m_pageState);
    for (int i = 0; i < m_calls.size(); ++i) {
        const TAggregateCall &call = m_calls.at(i);
        TExpressionError e;
        // Carried calls accumulate in the report states as well; beginPage() takes their value for
        // the page from there.
        TAggregateState &state = call.scope == TAggregateCall::Page ? page[static_cast<size_t>(i)]
                                                                   : report[static_cast<size_t>(i)];
        if (!AddToAggregate(state, call, m_callTexts[static_cast<size_t>(i)], context, &e)) {
            if (error)
                *error = e.message;
            return false;
        }
    }
    return true;
}

// Lays out one detail line for the record the field source shows now. The cells are evaluated with
// this record already counted, so a running total includes its own line. After LineDoesNotFit
// nothing has been committed: the caller can start a page with newPage() and offer the same record
// again without counting it twice.
TListRun::TLineResult TListRun::printLine(bool deferBreak, QString *error)
{
    if (m_page < 0 && !beginPage(error))
        return LineError;
    const TListProject &p = m_project;

    // Everything is worked out on copies first: a line that does not fit
    // must leave the run as it was.
    std::vector<TAggregateState> report = m_report, page = m_pageState;
    if (!addAggregates(report, page, error))
        return LineError;
    Context context(*this, report, page);

    struct Cell {
        Lines lines;
        int font;
        double offset = 0;  // from the line's top to where the cell's first line begins
    };
    // Kept between calls so that the buffers are reused. Old contents do no harm, since
    // breakLines() clears the lines and font and offset are set again for each cell.
    thread_local std::vector<Cell> cells;
    cells.resize(static_cast<size_t>(p.columns.size()));
    double height = 0;
    double maxAscent = 0;
    for (int i = 0; i < p.columns.size(); ++i) {
        const Compiled &c = m_compiled[static_cast<size_t>(m_columnFirst + i)];
        const TListColumn &col = *c.column;
        TValue value;
        TExpressionError e;
        if (!c.expression.evaluate(context, value, &e)) {
            if (error)
                *error = e.message;
            return LineError;
        }
        QString text;
        if (col.format.isEmpty()) {
            text = TExpression::display(value);
        } else {
            QString message;
            if (!FormatValue(value, col.format, text, &message)) {
                if (error)
                    *error = QStringLiteral("Fehler in der Spalte „%1“: %2").arg(col.title, message);
                return LineError;
            }
        }
        const TFontMetricsMm &m = m_pages.metrics(c.font);
        breakLines(m, text, std::max(0.0, col.widthMm - 2 * p.cellPaddingMm), col.wrap, cells[static_cast<size_t>(i)].lines);
        cells[static_cast<size_t>(i)].font = c.font;
        maxAscent = std::max(maxAscent, m.ascent());
    }
    // One baseline for the first line of every cell, whatever their fonts:
    // a smaller font sits lower in its cell.
    for (Cell &cell : cells) {
        const TFontMetricsMm &m = m_pages.metrics(cell.font);
        // The largest ascent is known only after all columns are measured, hence the second loop.
        // With ascents of 3.2 and 2.5 the smaller font moves down by 0.7, and this offset counts
        // towards the height of the line.
        cell.offset = maxAscent - m.ascent();
        height = std::max(height, cell.offset + cell.lines.size() * m.height());
    }
    height = std::max(height + 2 * m_vpad, p.detailMinHeightMm);

    int maxLinesCut = 0;  // 0: no cut
    // The small tolerance keeps a line that fills the page exactly from being pushed off it by
    // rounding in the summed heights.
    if (m_y + height > m_bodyBottom + 1e-9) {
        if (m_linesOnPage > 0) {
            if (deferBreak)
                return LineDoesNotFit;
            if (!newPage(error))
                return LineError;
            // The line is worked out anew because the page totals and carried sums have changed
            // with the page. No line stands on the new page yet, so the second pass cannot come
            // back here: it prints the line or cuts it.
            return printLine(deferBreak, error);
        }
        // Taller than an empty page: cut its cells to what fits.
        const double available = m_bodyBottom - m_y - 2 * m_vpad;
        double h = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const double lh = m_pages.metrics(cells[i].font).height();
            // Each cell gets at least one line. The smallest count then limits all cells: if one
            // has room for 50 lines and another for 40, none prints more than 40. The text cut off
            // is not continued on the next page.
            const int fit = std::max(1, static_cast<int>((available - cells[i].offset) / lh));
            maxLinesCut = maxLinesCut == 0 ? fit : std::min(maxLinesCut, fit);
            h = std::max(h, cells[i].offset + std::min<double>(fit, cells[i].lines.size()) * lh);
        }
        // The minimum height is held to the room left, so that it cannot push the line into the
        // footer's reserve.
        height = std::max(h + 2 * m_vpad, std::min(p.detailMinHeightMm, m_bodyBottom - m_y));
    }

    // From here on nothing can fail or turn the line away, so the copies become the run's states.
    m_report = std::move(report);
    m_pageState = std::move(page);
    const double left = p.page.marginLeftMm;
    double totalWidth = 0;
    for (const TListColumn &col : p.columns)
        totalWidth += col.widthMm;
    // Counts lines over the whole run, so the pattern goes on across page breaks: the second,
    // fourth and further even lines are shaded. The fill is added before the texts so that it lies
    // beneath them.
    if (p.alternateShading && m_lines % 2 == 1)
        m_pages.addFill(m_page, left, m_y, totalWidth, height, p.shadingColor.rgba());
    double x = left;
    for (int i = 0; i < p.columns.size(); ++i) {
        const TListColumn &col = p.columns.at(i);
        const double inner = std::max(0.0, col.widthMm - 2 * p.cellPaddingMm);
        const Cell &cell = cells[static_cast<size_t>(i)];
        placeLines(cell.font, cell.lines, x + p.cellPaddingMm, m_y + m_vpad + cell.offset, inner, col.align,
                   maxLinesCut);
        x += col.widthMm;
    }
    if (p.gridLines) {
        m_pages.addLine(m_page, left, m_y + height, left + totalWidth, m_y + height);
        double cx = left;
        // One upright more than there are columns, to close the right edge. Each line draws only
        // its lower edge; the upper one comes from the line above or from the column header.
        for (int i = 0; i <= p.columns.size(); ++i) {
            m_pages.addLine(m_page, cx, m_y, cx, m_y + height);
            if (i < p.columns.size())
                cx += p.columns.at(i).widthMm;
        }
    }
    m_y += height;
    ++m_lines;
    ++m_linesOnPage;
    return LinePrinted;
}

// Prints the summary and the last footer, then the texts that waited for the page total. A run
// without any line still gets one page. Call it once, after the last printLine().
bool TListRun::finish(QString *error)
{
    if (m_page < 0 && !beginPage(error))
        return false;
    const TListProject &p = m_project;
    const double summaryHeight = bandHeight(p.summary, m_summaryFirst);
    if (p.summary.visible && summaryHeight > 0) {
        // A summary that does not fit moves to a new page only if lines stand on this one. On a
        // page without lines a break would gain no room, so it is drawn where it is.
        if (m_y + summaryHeight > m_bodyBottom + 1e-9 && m_linesOnPage > 0 && !newPage(error))
            return false;
        if (!drawBand(p.summary, m_summaryFirst, m_y, error))
            return false;
        m_y += summaryHeight;
    }
    if (!endPage(error))
        return false;

    // Taken after the summary, which may have added a page, and after the last footer, which may
    // have deferred more texts.
    const int total = m_pages.pageCount();
    Lines lines;
    for (const Deferred &d : m_deferred) {
        const Compiled &c = m_compiled[static_cast<size_t>(d.compiled)];
        const TBandText &t = *c.text;
        SnapshotContext context(d.fields, d.aggregates, d.pageNumber, total);
        TValue value;
        TExpressionError e;
        if (!c.expression.evaluate(context, value, &e)) {
            if (error)
                *error = e.message;
            return false;
        }
        const int savedPage = m_page;
        // placeLines() writes to the page in m_page, so it is turned back to the text's own page
        // for the moment and restored afterwards.
        m_page = d.page;
        const TFontMetricsMm &m = m_pages.metrics(c.font);
        breakLines(m, TExpression::display(value), t.widthMm, t.wrap, lines);
        const int maxLines = t.heightMm > 0 ? std::max(1, static_cast<int>(t.heightMm / m.height())) : 0;
        placeLines(c.font, lines, d.left, d.top, t.widthMm, t.align, maxLines);
        m_page = savedPage;
    }
    m_deferred.clear();
    return true;
}

} // namespace reportlib
