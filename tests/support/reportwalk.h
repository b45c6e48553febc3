// SPDX-License-Identifier: GPL-3.0-or-later
// What the report library's tests share: a small list of records walked
// through the printing protocol as a caller walks it (define, send, a page
// break and the same record again on -998), the grid project whose page
// breaks are easy to count, and the texts of PDF files and recorded pages.
#pragma once

#include "reportlib/listproject.h"
#include "reportlib/pagelist.h"
#include "reportlib/reportlib.h"

#include <QPdfDocument>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <tuple>

namespace testsupport {

using namespace reportlib;

// A record of the fake list: number, text, amount.
struct Record {
    QString nr, text, betrag;
};

// A component set up as the program sets up its own: new expressions, one
// table, the page breaks left to the caller.
inline std::unique_ptr<TReportLib> ListLib(QWidget *form = nullptr)
{
    auto lib = std::make_unique<TReportLib>(form);
    lib->SupportPageBreak = TReportLib::Yes;
    lib->NewExpressions = TReportLib::Enable;
    lib->OnlyOneTable = true;
    lib->Loaded();
    return lib;
}

inline QList<Record> Records(int count)
{
    QList<Record> list;
    for (int i = 1; i <= count; ++i)
        list.append({QString::number(i), QStringLiteral("Eintrag %1").arg(i), QString::number(i) + QStringLiteral(",5")});
    return list;
}

// What a run of the printing protocol gave back.
struct Walk {
    qint16 start = 0, options = 0, last = 0, end = 0;
    int sent = 0, breaks = 0;
};

inline void Define(TReportLib &lib, const Record &r)
{
    lib.DefineField(lib.hJob(), QStringLiteral("Nr"), r.nr, FieldText, QString());
    lib.DefineField(lib.hJob(), QStringLiteral("Text"), r.text, FieldText, QString());
    lib.DefineField(lib.hJob(), QStringLiteral("Betrag"), r.betrag, FieldText, QString());
}

// The walk a caller makes over its records: define, send, and on -998 a
// page break and the same record again. options, when given, runs between
// StartPrint and the first page in place of ShowPrintOptions' answer.
inline Walk RunList(TReportLib &lib, const QString &project, const QString &previewDir, qint16 mode,
             const QList<Record> &records, qint16 boxKind = 0,
             const std::function<qint16()> &options = {}, const std::function<void(int)> &afterRecord = {})
{
    Walk w;
    const qint16 job = lib.hJob();
    Define(lib, records.isEmpty() ? Record{} : records.front());
    w.start = lib.StartPrint(job, ProjectList, project, mode, boxKind, nullptr, QStringLiteral("Druckausgabe"));
    if (w.start != 0)
        return w;
    lib.SetPreviewDir(job, previewDir);
    lib.SetPrintOption(job, PrintOptionFlags, PrintOptionOfferPrinter);
    if (options) {
        w.options = options();
        if (w.options != 0)
            return w;
    }
    qint16 result = lib.PrintPage(job);
    int i = 0;
    while (i < records.size() && result == 0) {
        Define(lib, records.at(i));
        result = lib.PrintRecord(job);
        if (result == ResultLineDoesNotFit) {
            result = lib.PrintPage(job);
            ++w.breaks;
            lib.SetProgressText(job, QStringLiteral("nächste Seite: %1").arg(w.breaks), 0);
        } else {
            ++i;
            ++w.sent;
            lib.SetProgressText(job, QStringLiteral("%1. Datensatz").arg(w.sent), 0);
            if (afterRecord)
                afterRecord(i);
        }
    }
    w.last = result;
    w.end = lib.EndPrint(job, 0);
    return w;
}

// The texts of each page of the recorded preview pages, in drawing order.
inline QList<QStringList> PageTexts(const TPageList &pages)
{
    QList<QStringList> result;
    for (const auto &items : pages.pages) {
        QStringList texts;
        for (const TPageItem &item : items) {
            if (item.kind == TPageItem::Text)
                texts.append(pages.text(item).toString());
        }
        result.append(texts);
    }
    return result;
}

// A page 80 x 100 mm, margins of 10 mm at top and bottom, lines of 10 mm:
// (80 - footer) / 10 lines fit on a page. The footer shows the page, the
// page's sum, the sum carried from earlier pages and the total so far.
inline TListProject GridProject(double footerMm)
{
    TListProject p;
    p.page.paper = QStringLiteral("Custom");
    p.page.customWidthMm = 80;
    p.page.customHeightMm = 100;
    p.page.marginLeftMm = p.page.marginRightMm = 0;
    p.page.marginTopMm = p.page.marginBottomMm = 10;
    p.columnHeader.visible = false;
    p.detailMinHeightMm = 10;
    p.pageFooter = TBand();
    p.pageFooter.heightMm = footerMm;
    const auto footerText = [&p](double y, const QString &expression) {
        TBandText t;
        t.expression = expression;
        t.yMm = y;
        t.widthMm = 80;
        t.font.sizePt = 7;
        p.pageFooter.texts.append(t);
    };
    footerText(0, QStringLiteral("\"Seite \" + Page() + \" von \" + Pages()"));
    footerText(4, QStringLiteral("\"Seitensumme \" + FORMAT(PageSum(Betrag), \"0.00\")"));
    footerText(8, QStringLiteral("\"Übertrag \" + FORMAT(Carried(Betrag), \"0.00\")"));
    footerText(12, QStringLiteral("\"Gesamt \" + FORMAT(Sum(Betrag), \"0.00\") + \" in \" + Count(Nr)"));
    for (const auto &[title, width, align] :
         {std::tuple{QStringLiteral("Nr"), 15.0, TAlign::Right}, std::tuple{QStringLiteral("Text"), 40.0, TAlign::Left},
          std::tuple{QStringLiteral("Betrag"), 25.0, TAlign::Right}}) {
        TListColumn c;
        c.title = title;
        c.expression = title;
        c.widthMm = width;
        c.align = align;
        p.columns.append(c);
    }
    return p;
}

inline QString Money(double value)
{
    return QString::number(value, 'f', 2).replace(u'.', u',');
}

inline QString PdfText(const QString &path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return QString();
    QString text;
    for (int i = 0; i < doc.pageCount(); ++i)
        text += doc.getAllText(i).text() + u'\n';
    return text;
}

// Fails unless each of texts occurs in haystack after the one before.
inline void VerifyInOrder(const QString &haystack, const QStringList &texts)
{
    qsizetype from = 0;
    for (const QString &t : texts) {
        const qsizetype at = haystack.indexOf(t, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 missing or out of order in: %2").arg(t, haystack)));
        from = at + t.size();
    }
}

} // namespace testsupport
