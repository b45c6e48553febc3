// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of one run of a list project: bands, detail lines, page
// breaks with the footer's reserve, aggregates, and Pages() filled in at the
// end. Device independent: everything is laid out once, in millimetres, into
// a TPageList.
#pragma once

#include "reportlib/expression.h"
#include "reportlib/listproject.h"
#include "reportlib/pagelist.h"

#include <QHash>
#include <QString>

#include <vector>

namespace reportlib {

// Where the run reads the field texts.
class TFieldSource {
public:
    virtual ~TFieldSource() = default;
    virtual bool field(const QString &name, QString &value) const = 0;
};

class TListRun {
public:
    enum TLineResult { LinePrinted, LineDoesNotFit, LineError };

    // Parses every expression of project. False with the German message of
    // the first expression that does not parse.
    bool prepare(const TListProject &project, const TFieldSource &fields, QString *error);
    // The page may still change (paper, orientation) until the first page
    // begins.
    void setPage(const TPageSetup &page);

    // Lays out the line of the current field values. With deferBreak a line
    // that does not fit above the footer's reserve changes nothing and
    // answers LineDoesNotFit; without it the run breaks the page itself.
    // A line on an otherwise empty page always prints (cut to the page).
    TLineResult printLine(bool deferBreak, QString *error);
    // Ends the current page and begins the next; the first call begins
    // page 1.
    bool newPage(QString *error);
    // The summary, the last footer, and every text that needs Pages().
    bool finish(QString *error);

    int linesPrinted() const { return m_lines; }
    int currentPage() const { return m_page + 1; }  // 0 before the first page
    bool pageBegun() const { return m_page >= 0; }
    TPageList &pages() { return m_pages; }
    const TListProject &project() const { return m_project; }

private:
    struct Compiled {
        TExpression expression;
        const TBandText *text = nullptr;  // band texts
        const TListColumn *column = nullptr;
        int font = 0;
    };
    struct Deferred {
        int page = 0;
        int compiled = 0;       // index into m_compiled
        double left = 0, top = 0;
        QHash<QString, QString> fields;
        std::vector<TValue> aggregates;
        int pageNumber = 0;
    };
    class Context;

    bool beginPage(QString *error);
    bool endPage(QString *error);
    bool drawBand(const TBand &band, int firstCompiled, double top, QString *error);
    double bandHeight(const TBand &band, int firstCompiled);
    bool addAggregates(std::vector<TAggregateState> &report, std::vector<TAggregateState> &page, QString *error);
    // The lines of one text and the width of each.
    struct Lines {
        QStringList texts;
        std::vector<double> widths;
        qsizetype size() const { return texts.size(); }
        void clear()
        {
            texts.clear();
            widths.clear();
        }
        void append(QString text, double width)
        {
            texts.append(std::move(text));
            widths.push_back(width);
        }
    };
    // Breaks text into the lines it takes in width (one line unless wrap),
    // measuring each character a bounded number of times: the time grows
    // with the text, not with the text times its lines.
    void breakLines(const TFontMetricsMm &m, const QString &text, double width, bool wrap, Lines &lines) const;
    void placeLines(int font, const Lines &lines, double left, double top, double width, TAlign align,
                    int maxLines);
    std::vector<TValue> aggregateValues(const std::vector<TAggregateState> &report,
                                        const std::vector<TAggregateState> &page) const;

    TListProject m_project;
    const TFieldSource *m_fields = nullptr;
    std::vector<Compiled> m_compiled;
    int m_titleFirst = 0, m_headerFirst = 0, m_footerFirst = 0, m_summaryFirst = 0, m_columnFirst = 0;
    QList<TAggregateCall> m_calls;
    std::vector<QString> m_callTexts;  // the expression each call stands in
    std::vector<TAggregateState> m_report, m_pageState, m_carried;
    std::vector<Deferred> m_deferred;
    int m_headerFont = 0;

    TPageList m_pages;
    int m_page = -1;
    int m_lines = 0;
    int m_linesOnPage = 0;
    double m_y = 0;
    double m_bodyBottom = 0;
    double m_vpad = 0.5;
};

} // namespace reportlib
