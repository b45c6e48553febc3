// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of a search over the rows of a table.
#include "tables/rowfilter.h"

#include "dates/datetext.h"
#include "dates/regional.h"

#include <cmath>

QString FoldSearchText(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        if (c == u'ß') {
            folded += QStringLiteral("ss");
            continue;
        }
        folded += c.toCaseFolded();
    }
    return folded;
}

QStringList SearchWords(const QString &typed)
{
    QStringList words;
    for (const QString &word : typed.split(QChar(u' '), Qt::SkipEmptyParts)) {
        const QString folded = FoldSearchText(word.trimmed());
        if (!folded.isEmpty())
            words.append(folded);
    }
    return words;
}

QString SearchTextOfValue(const TValue &value, const TFieldDef &column)
{
    if (IsNullValue(value))
        return QString();
    if (const auto *text = std::get_if<QString>(&value))
        return FoldSearchText(*text);
    if (const auto *i = std::get_if<qint64>(&value)) {
        if (column.DataType == TFieldType::ftDate)
            return FoldSearchText(DateToText(static_cast<double>(*i)));
        return QString::number(*i);
    }
    const double d = std::get<double>(value);
    switch (column.DataType) {
    case TFieldType::ftDate:
        return FoldSearchText(DateToText(d));
    case TFieldType::ftCurrency:
    case TFieldType::ftFloat: {
        // As shown ("1.234,50 €") and as typed without grouping ("1234,50").
        if (!std::isfinite(d))
            return FoldSearchText(FormatCurrency(d));
        const RegionalSettings &regional = Regional();
        QString plain = QString::number(d, 'f', regional.currencyDecimals);
        plain.replace(u'.', regional.decimalSeparator);
        return FoldSearchText(FormatCurrency(d)) + u'\n' + plain;
    }
    default:
        return FoldSearchText(QString::number(d, 'g', 15));
    }
}

bool RowMatchesFilter(const TRowFilter &filter, const QList<TFieldDef> &columns, const TValue *values)
{
    if (filter.words.isEmpty())
        return true;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(filter.columns.size()));
    for (int c : filter.columns)
        texts.append(SearchTextOfValue(values[c], columns[c]));
    for (const QString &word : filter.words) {
        bool found = false;
        for (const QString &text : texts) {
            if (text.contains(word)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}
