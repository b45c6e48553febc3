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

    p.title.heightMm = 14;
    p.title.texts = {text(u"\"Scheckliste\"", 0, width, TAlign::Left, TFontSpec{QStringLiteral("Arial"), 16, true})};

    p.pageHeader.heightMm = 7;
    p.pageHeader.texts = {
        text(u"\"Talvero\"", 0, width / 2, TAlign::Left, TFontSpec{QStringLiteral("Arial"), 8, false, true}),
        text(u"\"Stand: \" + FORMAT(Today(), \"dd.mm.yyyy\")", width / 2, width / 2, TAlign::Right,
             TFontSpec{QStringLiteral("Arial"), 8, false, true}),
    };

    p.columnHeader.lineBelow = true;
    p.headerFont = TFontSpec{QStringLiteral("Arial"), 9, true};
    p.alternateShading = true;

    p.pageFooter.heightMm = 10;
    p.pageFooter.texts = {text(u"\"Seite \" + Page() + \" von \" + Pages()", 0, width, TAlign::Right,
                               TFontSpec{QStringLiteral("Arial"), 8})};

    p.summary.heightMm = 10;
    // The sum ends where the amounts end: the right edge of "Betrag".
    double amountsEnd = 0;
    for (const TListColumn &c : p.columns) {
        amountsEnd += c.widthMm;
        if (c.expression == u"Betrag")
            break;
    }
    p.summary.texts = {
        text(u"\"Anzahl der Schecks: \" + Count(Schecknummer)", 0, amountsEnd - 60, TAlign::Left,
             TFontSpec{QStringLiteral("Arial"), 9, true}),
        text(u"\"Summe: \" + FORMAT(Sum(Betrag), \"#,##0.00\")", amountsEnd - 60, 60, TAlign::Right,
             TFontSpec{QStringLiteral("Arial"), 9, true}),
    };
    p.summary.lineBelow = false;
    return p;
}
