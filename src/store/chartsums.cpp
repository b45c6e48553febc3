// SPDX-License-Identifier: GPL-3.0-or-later
// Folding the chart's query rows into months.
#include "store/chartsums.h"

#include "store/checkbook.h"
#include "tables/dberrors.h"

#include <QMap>

#include <cmath>

namespace {

// The index of the month that date falls in among months; -1 outside.
qsizetype monthIndex(const QList<QDate> &months, const QDate &date)
{
    if (months.isEmpty() || !date.isValid())
        return -1;
    const QDate &first = months.front();
    const qsizetype index = (date.year() - first.year()) * 12 + (date.month() - first.month());
    return index >= 0 && index < months.size() ? index : -1;
}

// A date column's day; invalid for a text that is no date.
QDate dateOf(const TField &field)
{
    const QVariant value = field.Value();
    return value.typeId() == QMetaType::QDate ? value.toDate() : QDate();
}

// The type a row is shown under; 0 for one that has no number.
int shownType(const TField &field)
{
    try {
        return ShownScheckArt(field.AsInteger());
    } catch (const EDatabaseError &) {
        return 0;
    }
}

// Sums of amounts in cents, as the currency shows them; a long run of
// additions leaves no stray fraction of a cent.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

void reopen(TQuery &query)
{
    query.Close();
    query.Open();
}

} // namespace

QList<QDate> LastMonths(const QDate &today, int count)
{
    QList<QDate> months;
    const QDate last(today.year(), today.month(), 1);
    for (int i = count - 1; i >= 0; --i)
        months.append(last.addMonths(-i));
    return months;
}

ChartSums ReadChartSums(DiagrammData &data, const QDate &today, int count)
{
    ChartSums sums;
    sums.months = LastMonths(today, count);
    if (sums.months.isEmpty())
        return sums;
    const QDate from = sums.months.front();
    const QDate to = sums.months.back().addMonths(1);
    const QDate before = from.addDays(-1);

    reopen(data.SQL_Arten);
    QMap<int, QString> names;
    for (data.SQL_Arten.First(); !data.SQL_Arten.Eof(); data.SQL_Arten.Next()) {
        const int number = shownType(*data.SQL_ArtenScheck_art);
        if (number > 0 && !names.contains(number))
            names.insert(number, data.SQL_ArtenScheckart->AsString());
    }

    // Per type (0: every number without a record) the amounts per month;
    // per month what became open and what was booked in it.
    QMap<int, QList<double>> amounts;
    QList<double> opened(count, 0.0);
    QList<double> booked(count, 0.0);

    data.SQL_Monate.SetParam(QStringLiteral("Von"), from);
    data.SQL_Monate.SetParam(QStringLiteral("Bis"), to);
    reopen(data.SQL_Monate);
    for (data.SQL_Monate.First(); !data.SQL_Monate.Eof(); data.SQL_Monate.Next()) {
        const qsizetype month = monthIndex(sums.months, dateOf(*data.SQL_MonateAusstelldatum));
        if (month < 0)
            continue;
        int type = shownType(*data.SQL_MonateScheck_art);
        if (!names.contains(type))
            type = 0;
        QList<double> &row = amounts[type];
        if (row.isEmpty())
            row.resize(count, 0.0);
        row[month] += data.SQL_MonateSumme->AsFloat();
        opened[month] += data.SQL_MonateZugang->AsFloat();
    }

    data.SQL_Anfang.SetParam(QStringLiteral("Stichtag"), before);
    reopen(data.SQL_Anfang);
    const double openBefore = data.SQL_AnfangSumme->AsFloat();

    data.SQL_Abgang.SetParam(QStringLiteral("Stichtag"), before);
    data.SQL_Abgang.SetParam(QStringLiteral("Bis"), to);
    reopen(data.SQL_Abgang);
    for (data.SQL_Abgang.First(); !data.SQL_Abgang.Eof(); data.SQL_Abgang.Next()) {
        const qsizetype month = monthIndex(sums.months, dateOf(*data.SQL_AbgangBuchdatum));
        if (month >= 0)
            booked[month] += data.SQL_AbgangSumme->AsFloat();
    }

    double open = openBefore;
    for (int m = 0; m < count; ++m) {
        open += opened[m] - booked[m];
        sums.openAtEnd.append(cents(open));
    }
    for (QList<double> &row : amounts) {
        for (double &amount : row)
            amount = cents(amount);
    }
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        if (it.key() != 0)
            sums.types.append({it.key(), names.value(it.key()), it.value()});
    }
    if (amounts.contains(0))
        sums.types.append({0, QStringLiteral("unbekannt"), amounts.value(0)});
    return sums;
}
