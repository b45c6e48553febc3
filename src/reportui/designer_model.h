// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's rules over a list project that need no window: what kind of
// value a field holds, the sample values the page view shows for empty
// fields, the format kinds a column offers and how they read back from a
// stored pattern, new columns and sums, and the fit to the page width.
#pragma once

#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace reportlib {

// What a defined field holds; decides its sample value, the defaults of a
// new column and whether it can be summed.
enum class TFieldKind { Text, Number, Amount, Date, Flag };

// By the field's name where the program knows it, else by its value (a date
// or a number in the regional settings, "Ja"/"Nein"), else text.
TFieldKind KindOfField(const QString &name, const QString &value);

// The fields as the page view shows them: each empty value is replaced by a
// sample value of the field's kind. sampled receives the names replaced.
QList<TReportField> SampleFields(const QList<TReportField> &fields, QSet<QString> *sampled = nullptr);

// The name as an expression reads it: in [brackets] when it is not a plain
// identifier.
QString FieldReference(const QString &name);

// The format kinds of a column's choice list, in that order.
enum class TFormatKind { Text, Number, Amount, Date, FlagText, FlagMark, Custom };

struct TColumnFormat {
    TFormatKind kind = TFormatKind::Text;
    int decimals = 2;        // Number
    QString datePattern;     // Date
    QString field;           // FlagMark: the field behind the mark
};

// The date patterns offered, by the tokens of the date formatter.
QStringList DatePatterns();
// The mark printed for a booked check.
QString FlagMark();

// Reads the kind back from a column's expression and pattern: what the
// designer wrote reads back as that kind, anything else as Custom (Text when
// there is no pattern at all).
TColumnFormat ClassifyColumnFormat(const TListColumn &column);
// Writes kind into column (pattern, and for the flag kinds the expression
// over the column's field). A Custom kind leaves the column as it is.
void ApplyColumnFormat(TListColumn &column, const TColumnFormat &format);
// The field a column prints when its expression is a bare field (or the
// designer's mark over one); empty otherwise.
QString ColumnField(const TListColumn &column);

// A new column for a defined field, with the defaults of its kind.
TListColumn ColumnForField(const QString &name, TFieldKind kind);

// The narrowest a column added to a list becomes.
constexpr double MinimumNewColumnMm = 15;
// Fits column, about to join project's columns beside the one at neighbour
// (-1: none), to the list: the detail line's font (the neighbour's, else the
// first column's, so that its text sits on the same baseline) and the
// printable width the other columns leave, at least MinimumNewColumnMm.
void FitNewColumn(const TListProject &project, int neighbour, TListColumn &column);

// By how much the columns are wider than the printable width; 0 when they fit.
double ColumnsOverflowMm(const TListProject &project);
// What the status line says of it: "Die Spalten sind %1 mm breiter als der
// Druckbereich."; empty when they fit.
QString ColumnsOverflowText(const TListProject &project);

// Scales the column widths so that they fill the printable width; nothing
// happens without columns or when their widths add up to nothing.
void FitColumnsToPageWidth(TListProject &project);
// The left edge of each column and the right edge of the last one, in mm
// from the left margin (columns.size() + 1 values).
QList<double> ColumnEdges(const TListProject &project);

// Adds to the summary a sum of the column at index, placed below it and
// formatted like it; the summary is made visible and at least one line high.
void AddColumnSum(TListProject &project, int index);

// Puts the sums that AddColumnSum placed back below their columns (after the
// widths or the order changed), and the "Summe" label before the first.
void AlignSumsToColumns(TListProject &project);

} // namespace reportlib
