// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's rules over a list project that need no window.
#include "reportui/designer_model.h"

#include "dates/datetext.h"
#include "dates/regional.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace reportlib {

namespace {

// The exact text matters: ApplyColumnFormat, ColumnForField and AddColumnSum write this pattern,
// and ClassifyColumnFormat recognises an amount by plain equality with it. If it changed, columns
// stored with the old text would read back as Custom.
const QString AmountPattern = QStringLiteral("#,##0.00");

// Digits may follow but not lead, and characters from U+00C0 to U+024F count as letters: "Straße1"
// is plain, while "Mein Feld" and "1Rate" are not and need brackets.
bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_\\x{00C0}-\\x{024F}][A-Za-z0-9_\\x{00C0}-\\x{024F}]*$"));
    return identifier.match(name).hasMatch();
}

// The field a bare reference names: "Betrag" or "[Mein Feld]".
QString ReferencedField(const QString &expression)
{
    const QString text = expression.trimmed();
    if (text.size() > 2 && text.startsWith(u'[') && text.endsWith(u']'))
        return text.mid(1, text.size() - 2);
    // An empty result tells the callers that there is no bare field. "Betrag * 2" ends that way,
    // because the blanks and the star fail the identifier test.
    return IsPlainIdentifier(text) ? text : QString();
}

// Builds the very form that the regular expression in ClassifyColumnFormat matches, so the two
// must change together, down to the blanks. Both values go in through one arg call, so a "%2"
// inside a field name is not taken for a placeholder.
QString MarkExpression(const QString &field)
{
    return QStringLiteral("IF(%1 = \"Ja\", \"%2\", \"\")").arg(FieldReference(field), FlagMark());
}

} // namespace

// The tests run from name to value and the first hit wins, so their order is the rule: a
// "Summendatum" is a Date because it lacks "summe", but a "Betragsdatum" is an Amount because the
// amount test comes first. Case is ignored in names, but not in "Ja" and "Nein".
TFieldKind KindOfField(const QString &name, const QString &value)
{
    const QString key = name.toLower();
    if (key == u"betrag" || key.contains(u"summe") || key.contains(u"betrag"))
        return TFieldKind::Amount;
    if (key.endsWith(u"datum"))
        return TFieldKind::Date;
    if (key.endsWith(u"nummer") || key == u"nr")
        return TFieldKind::Number;
    if (key == u"gebucht")
        return TFieldKind::Flag;
    if (value == u"Ja" || value == u"Nein")
        return TFieldKind::Flag;
    if (!value.isEmpty()) {
        TDateTime date = 0;
        // Dates are tried before numbers, so a text that both parsers accept counts as a date.
        if (TryParseDate(value, date))
            return TFieldKind::Date;
        double number = 0;
        // With a decimal comma, "1234,56" is an Amount and "1234" a Number.
        if (ParseFloat(value, number))
            return value.contains(Regional().decimalSeparator) ? TFieldKind::Amount : TFieldKind::Number;
    }
    return TFieldKind::Text;
}

// Works on a copy, so the caller's fields keep their empty values. Names are added to sampled
// without clearing it first.
QList<TReportField> SampleFields(const QList<TReportField> &fields, QSet<QString> *sampled)
{
    QList<TReportField> result = fields;
    for (TReportField &field : result) {
        if (!field.contents.isEmpty())
            continue;
        // The contents are empty here, so the name alone decides the kind.
        switch (KindOfField(field.name, field.contents)) {
        case TFieldKind::Amount:
            // Built with the regional separator so that the sample has the form a user would type,
            // such as "1234,56".
            field.contents = QStringLiteral("1234") + Regional().decimalSeparator + QStringLiteral("56");
            break;
        case TFieldKind::Number:
            field.contents = QStringLiteral("1001");
            break;
        case TFieldKind::Date:
            field.contents = DateToText(Today());
            break;
        case TFieldKind::Flag:
            field.contents = QStringLiteral("Nein");
            break;
        case TFieldKind::Text:
            // A text field shows its own name, which tells the user which field fills the place.
            field.contents = field.name;
            break;
        }
        if (sampled)
            sampled->insert(field.name);
    }
    return result;
}

QString FieldReference(const QString &name)
{
    return IsPlainIdentifier(name) ? name : QStringLiteral("[%1]").arg(name);
}

// ClassifyColumnFormat accepts exactly these texts as dates, so dropping one turns columns stored
// with it into Custom. The first entry is also what ApplyColumnFormat writes when no date pattern
// is given.
QStringList DatePatterns()
{
    return {QStringLiteral("dd/mm/yyyy"), QStringLiteral("d/m/yyyy"), QStringLiteral("dd/mm/yy"),
            QStringLiteral("d. mmmm yyyy"), QStringLiteral("mmmm yyyy")};
}

QString FlagMark()
{
    return QStringLiteral("\u2713");
}

// Tests the mark first, because a mark column has an empty pattern and would otherwise end as
// Text. After that only the pattern counts, compared literally: "0.00" is a Number with two
// decimals, "#,##0.00" an Amount, "0.0#" Custom.
TColumnFormat ClassifyColumnFormat(const TListColumn &column)
{
    TColumnFormat result;
    static const QRegularExpression mark(
        QStringLiteral("^IF\\((.+) = \"Ja\", \"%1\", \"\"\\)$").arg(QRegularExpression::escape(FlagMark())));
    const QRegularExpressionMatch markMatch = mark.match(column.expression.trimmed());
    if (markMatch.hasMatch() && column.format.isEmpty()) {
        // The capture takes whatever stands before the comparison. If that is no bare field, as in
        // A + B, the column falls through and reads as Text.
        const QString field = ReferencedField(markMatch.captured(1));
        if (!field.isEmpty()) {
            result.kind = TFormatKind::FlagMark;
            result.field = field;
            return result;
        }
    }
    const QString &pattern = column.format;
    if (pattern.isEmpty()) {
        // No value is passed on, so only the name can make a flag: "Gebucht" gives FlagText, while
        // a field that merely happens to hold "Ja" gives Text.
        const QString field = ReferencedField(column.expression);
        result.kind = !field.isEmpty() && KindOfField(field, {}) == TFieldKind::Flag ? TFormatKind::FlagText
                                                                                     : TFormatKind::Text;
        return result;
    }
    if (pattern == AmountPattern) {
        result.kind = TFormatKind::Amount;
        return result;
    }
    static const QRegularExpression number(QStringLiteral("^0(\\.(0+))?$"));
    const QRegularExpressionMatch numberMatch = number.match(pattern);
    if (numberMatch.hasMatch()) {
        result.kind = TFormatKind::Number;
        // For "0" the second group captures nothing and its length is 0, which is the right number
        // of decimals; "0.000" gives 3.
        result.decimals = int(numberMatch.capturedLength(2));
        return result;
    }
    if (DatePatterns().contains(pattern)) {
        result.kind = TFormatKind::Date;
        result.datePattern = pattern;
        return result;
    }
    result.kind = TFormatKind::Custom;
    return result;
}

// Looks through the mark, so a column keeps the same field whether it prints "Ja" or the mark.
QString ColumnField(const TListColumn &column)
{
    const TColumnFormat format = ClassifyColumnFormat(column);
    if (format.kind == TFormatKind::FlagMark)
        return format.field;
    return ReferencedField(column.expression);
}

void ApplyColumnFormat(TListColumn &column, const TColumnFormat &format)
{
    // Read before the expression is rewritten. Since the field comes out unwrapped, applying the
    // mark twice does not nest one IF in another.
    const QString field = ColumnField(column);
    // Leaving the mark puts the bare field back.
    if (ClassifyColumnFormat(column).kind == TFormatKind::FlagMark && format.kind != TFormatKind::FlagMark)
        column.expression = FieldReference(field);
    switch (format.kind) {
    case TFormatKind::Text:
    case TFormatKind::FlagText:
        column.format.clear();
        break;
    case TFormatKind::Number:
        // Three decimals give "0.000"; zero or less gives "0", without a trailing point.
        column.format = format.decimals > 0 ? QStringLiteral("0.") + QString(format.decimals, u'0')
                                            : QStringLiteral("0");
        break;
    case TFormatKind::Amount:
        column.format = AmountPattern;
        break;
    case TFormatKind::Date:
        column.format = format.datePattern.isEmpty() ? DatePatterns().constFirst() : format.datePattern;
        break;
    case TFormatKind::FlagMark:
        column.format.clear();
        // Without a bare field there is nothing to compare with "Ja", so the expression stays.
        if (!field.isEmpty())
            column.expression = MarkExpression(field);
        column.align = TAlign::Center;
        break;
    case TFormatKind::Custom:
        break;
    }
}

// A Number gets no pattern, so it starts out reading as Text in ClassifyColumnFormat, though
// aligned right. The widths are starting values that FitNewColumn replaces.
TListColumn ColumnForField(const QString &name, TFieldKind kind)
{
    TListColumn column;
    column.title = name;
    column.expression = FieldReference(name);
    switch (kind) {
    case TFieldKind::Amount:
        column.widthMm = 25;
        column.align = TAlign::Right;
        column.format = AmountPattern;
        break;
    case TFieldKind::Number:
        column.widthMm = 22;
        column.align = TAlign::Right;
        break;
    case TFieldKind::Date:
        column.widthMm = 24;
        break;
    case TFieldKind::Flag:
        column.widthMm = 18;
        column.align = TAlign::Center;
        break;
    case TFieldKind::Text:
        column.widthMm = 50;
        break;
    }
    return column;
}

// The column must not be in the project yet, or its own width would be taken off the room that is
// left.
void FitNewColumn(const TListProject &project, int neighbour, TListColumn &column)
{
    if (!project.columns.isEmpty()) {
        const int from = neighbour >= 0 && neighbour < project.columns.size() ? neighbour : 0;
        column.font = project.columns.at(from).font;
    }
    double used = 0;
    for (const TListColumn &other : project.columns)
        used += other.widthMm;
    // With 180 mm printable and 140 mm used the column gets 40 mm. With 172 mm used only 8 mm
    // remain, so it gets the minimum of 15 mm and the list is then 7 mm too wide, which
    // ColumnsOverflowMm reports.
    column.widthMm = std::max(MinimumNewColumnMm, std::round((project.printableWidthMm() - used) * 10.0) / 10.0);
}

double ColumnsOverflowMm(const TListProject &project)
{
    double used = 0;
    for (const TListColumn &column : project.columns)
        used += column.widthMm;
    const double over = used - project.printableWidthMm();
    // A tenth of a millimetre is as fine as widths are set.
    return over > 0.05 ? over : 0.0;
}

QString ColumnsOverflowText(const TListProject &project)
{
    const double over = ColumnsOverflowMm(project);
    if (over <= 0)
        return QString();
    return QStringLiteral("Die Spalten sind %1 mm breiter als der Druckbereich.")
        .arg(QLocale().toString(over, 'f', 1));
}

void FitColumnsToPageWidth(TListProject &project)
{
    double total = 0;
    for (const TListColumn &column : project.columns)
        total += column.widthMm;
    // Guards the division below against a total of zero.
    if (project.columns.isEmpty() || total <= 0)
        return;
    const double factor = project.printableWidthMm() / total;
    double used = 0;
    for (qsizetype i = 0; i < project.columns.size(); ++i) {
        TListColumn &column = project.columns[i];
        if (i + 1 == project.columns.size()) {
            // The last one takes what rounding left, so the sum is exact.
            column.widthMm = std::round((project.printableWidthMm() - used) * 10.0) / 10.0;
        } else {
            column.widthMm = std::round(column.widthMm * factor * 10.0) / 10.0;
            used += column.widthMm;
        }
    }
}

// Widths of 20 and 30 give 0, 20 and 50. The leading 0 means that at(i) is the left edge of column
// i and at(i + 1) its right edge.
QList<double> ColumnEdges(const TListProject &project)
{
    QList<double> edges{0.0};
    for (const TListColumn &column : project.columns)
        edges.append(edges.constLast() + column.widthMm);
    return edges;
}

namespace {

// The inner quotes belong to the expression and make it a string literal. AlignSumsToColumns finds
// the label again by this exact text.
const QString SumLabel = QStringLiteral("\"Summe\"");

// The column whose sum text is, or -1.
int SummedColumn(const TListProject &project, const TBandText &text)
{
    for (int i = 0; i < project.columns.size(); ++i) {
        // The expression text is the only link between a sum and its column. If two columns share
        // an expression, the leftmost one is taken.
        const QString sum = QStringLiteral("Sum(%1)").arg(project.columns.at(i).expression);
        if (text.expression == sum || text.expression.startsWith(QStringLiteral("FORMAT(%1, ").arg(sum)))
            return i;
    }
    return -1;
}

} // namespace

void AlignSumsToColumns(TListProject &project)
{
    const QList<double> edges = ColumnEdges(project);
    // Holds the leftmost sum edge; -1 means that no sum was found yet, since 0 is a valid edge.
    double firstSum = -1;
    for (TBandText &text : project.summary.texts) {
        const int column = SummedColumn(project, text);
        if (column < 0)
            continue;
        text.xMm = edges.at(column);
        text.widthMm = std::max(1.0, project.columns.at(column).widthMm - project.cellPaddingMm);
        firstSum = firstSum < 0 ? text.xMm : std::min(firstSum, text.xMm);
    }
    // Needs a second pass, because the label usually stands before the sums in the list and the
    // leftmost edge is known only after all of them. A sum at 0 leaves no room, so the label then
    // keeps its width.
    for (TBandText &text : project.summary.texts)
        if (text.expression == SumLabel && text.xMm == 0 && firstSum > 0)
            text.widthMm = firstSum;
}

void AddColumnSum(TListProject &project, int index)
{
    if (index < 0 || index >= project.columns.size())
        return;
    const TListColumn &column = project.columns.at(index);
    const QList<double> edges = ColumnEdges(project);
    TBandText text;
    const QString sum = QStringLiteral("Sum(%1)").arg(column.expression);
    QString pattern = column.format;
    // A date pattern makes no sense for a total, and an empty one would leave it unformatted, so
    // both fall back to the amount pattern.
    if (pattern.isEmpty() || ClassifyColumnFormat(column).kind == TFormatKind::Date)
        pattern = AmountPattern;
    // SummedColumn looks for this form, up to the blank after the comma.
    text.expression = QStringLiteral("FORMAT(%1, \"%2\")").arg(sum, pattern);
    text.xMm = edges.at(index);
    // Right-aligned like the column's cells, which keep their padding.
    text.widthMm = std::max(1.0, column.widthMm - project.cellPaddingMm);
    text.align = TAlign::Right;
    text.font = column.font;
    text.font.bold = true;
    TBand &summary = project.summary;
    summary.visible = true;
    // The label goes in only with the first text of the summary, and only if there is room to the
    // left: a sum below the first column starts at 0.
    if (summary.texts.isEmpty() && index > 0) {
        TBandText label;
        label.expression = SumLabel;
        label.widthMm = edges.at(index);
        label.font = text.font;
        summary.texts.append(label);
    }
    summary.texts.append(text);
    summary.heightMm = std::max(summary.heightMm, 8.0);
}

} // namespace reportlib
