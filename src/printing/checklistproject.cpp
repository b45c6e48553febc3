// SPDX-License-Identifier: GPL-3.0-or-later
// The default check list project.
#include "printing/checklistproject.h"

using namespace reportlib;

namespace {

TListColumn column(const char16_t *title, const char16_t *expression, double widthMm, TAlign align = TAlign::Left,
                   const char16_t *format = u"", bool wrap = false)
{
    TListColumn c;
    c.title = QString::fromUtf16(title);
    c.expression = QString::fromUtf16(expression);
    c.widthMm = widthMm;
    c.align = align;
    c.format = QString::fromUtf16(format);
    c.wrap = wrap;
    c.font = TFontSpec{QStringLiteral("Arial"), 9.0};
    return c;
}

TBandText text(const char16_t *expression, double xMm, double widthMm, TAlign align, TFontSpec font)
{
    TBandText t;
    t.expression = QString::fromUtf16(expression);
    t.xMm = xMm;
    t.widthMm = widthMm;
    t.align = align;
    t.font = std::move(font);
    return t;
}

} // namespace

TListProject DefaultCheckListProject()
{
    TListProject p;
    // A4 portrait, 15 mm margins: 180 mm of printable width for the columns.
    p.columns = {
        column(u"Nummer", u"Schecknummer", 16, TAlign::Right),
        column(u"Ausgestellt", u"Ausstelldatum", 22),
        column(u"Verwendungszweck", u"Verwendungszweck", 50, TAlign::Left, u"", true),
        column(u"Gebucht", u"Gebucht", 15, TAlign::Center),
        column(u"Betrag", u"Betrag", 25, TAlign::Right, u"#,##0.00"),
        column(u"Scheckart", u"Scheckart", 32),
        column(u"Gebucht am", u"Buchdatum", 20),
    };
    const double width = p.printableWidthMm();
    const TFontSpec small{QStringLiteral("Arial"), 8};
    const TFontSpec sums{QStringLiteral("Arial"), 9};
    const TFontSpec total{QStringLiteral("Arial"), 9, true};

    // The first page says what the list is, of which checkbook and when.
    p.title.heightMm = 18;
    p.title.texts = {
        text(u"\"Scheckliste\"", 0, width, TAlign::Left, TFontSpec{QStringLiteral("Arial"), 16, true}),
        text(u"\"Scheckbuch \" + Scheckbuch", 0, width * 2 / 3, TAlign::Left, TFontSpec{QStringLiteral("Arial"), 10}),
        text(u"\"Stand: \" + FORMAT(Today(), \"dd.mm.yyyy\")", width * 2 / 3, width / 3, TAlign::Right,
             TFontSpec{QStringLiteral("Arial"), 10}),
    };
    p.title.texts[1].yMm = p.title.texts[2].yMm = 9;

    p.columnHeader.lineBelow = true;
    p.headerFont = TFontSpec{QStringLiteral("Arial"), 9, true};
    p.alternateShading = true;

    // Every page names its list, so that a page handed on alone still says
    // where it belongs.
    p.pageFooter.heightMm = 10;
    p.pageFooter.texts = {
        text(u"\"Scheckliste \" + Scheckbuch + \", Stand \" + FORMAT(Today(), \"dd.mm.yyyy\")", 0, width * 2 / 3,
             TAlign::Left, small),
        text(u"\"Seite \" + Page() + \" von \" + Pages()", width * 2 / 3, width / 3, TAlign::Right, small),
    };

    // Under the amounts: the open checks, the booked ones and all of them,
    // each labelled on its left; the number of checks at the left margin.
    double amountsLeft = 0, amountsWidth = 0;
    for (const TListColumn &c : p.columns) {
        if (c.expression == u"Betrag") {
            amountsWidth = c.widthMm - p.cellPaddingMm;
            break;
        }
        amountsLeft += c.widthMm;
    }
    constexpr double Row = 5, LabelWidth = 30;
    const auto sumRow = [&](int row, const char16_t *label, const char16_t *sum, const TFontSpec &font) {
        TBandText l = text(label, amountsLeft - LabelWidth, LabelWidth, TAlign::Right, font);
        TBandText v = text(sum, amountsLeft, amountsWidth, TAlign::Right, font);
        l.yMm = v.yMm = 2 + row * Row;
        p.summary.texts.append(l);
        p.summary.texts.append(v);
    };
    p.summary.heightMm = 2 + 3 * Row + 3;
    TBandText count = text(u"\"Anzahl der Schecks: \" + Count(1)", 0, amountsLeft - LabelWidth, TAlign::Left, sums);
    count.yMm = 2;
    p.summary.texts.append(count);
    sumRow(0, u"\"offen\"", u"FORMAT(Sum(IF(Gebucht = \"Nein\", Betrag, \"\")), \"#,##0.00\")", sums);
    sumRow(1, u"\"gebucht\"", u"FORMAT(Sum(IF(Gebucht = \"Ja\", Betrag, \"\")), \"#,##0.00\")", sums);
    sumRow(2, u"\"Summe\"", u"FORMAT(Sum(Betrag), \"#,##0.00\")", total);
    return p;
}
