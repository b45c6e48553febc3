// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing a list project the way a print run lays it out, for a designer's
// page view: one page with sample field values, in millimetres.
#pragma once

#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"

#include <QList>
#include <QPicture>
#include <QStringList>

class QPainter;

namespace reportlib {

// Lays out the first page of project as a run would (title, page header,
// column header, detail lines, page footer; the summary follows the lines
// when it fits), every detail line showing the values of fields, and draws
// it onto painter. The painter's current coordinate system must have
// dotsPerMm units per millimetre with its origin at the page's top-left
// corner; the page is drawn white with its margins left empty. sampleLines
// lines are drawn (0: as many as fit on the page). Page() is 1, Pages() 1.
// When an expression fails, the page drawn so far is kept, the German
// message is drawn in red at the top of the page and added to errors;
// nothing throws.
void RenderSamplePage(const TListProject &project, const QList<TReportField> &fields, int sampleLines,
                      QPainter &painter, double dotsPerMm, QStringList *errors = nullptr);

// The same page recorded as a picture whose unit is 0.1 mm (a page of A4
// portrait is 2100 x 2970 units).
QPicture SamplePagePicture(const TListProject &project, const QList<TReportField> &fields, int sampleLines,
                           QStringList *errors = nullptr);

} // namespace reportlib
