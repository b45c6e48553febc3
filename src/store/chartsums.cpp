// SPDX-License-Identifier: GPL-3.0-or-later
// Folding the chart's query rows into months.
#include "store/chartsums.h"

#include "store/checkbook.h"
#include "tables/dberrors.h"

#include <QMap>

#include <cmath>

namespace {

// Where a day lies against the months shown.
enum class Place { Before, Within, After };

// The place of date against months, and the month's index when within. A
// day that is no date (none, or a text that is none) lies before.
Place placeOf(const QList<QDate> &months, const QDate &date, qsizetype &index)
{
    if (!date.isValid())
        return Place::Before;
    const QDate &first = months.front();
    index = (date.year() - first.year()) * 12 + (date.month() - first.month());
    if (index < 0)
        return Place::Before;
    return index < months.size() ? Place::Within : Place::After;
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

    reopen(data.SQL_Arten);
    QMap<int, QString> names;
    for (data.SQL_Arten.First(); !data.SQL_Arten.Eof(); data.SQL_Arten.Next()) {
        const int number = shownType(*data.SQL_ArtenScheck_art);
        if (number > 0 && !names.contains(number))
            names.insert(number, data.SQL_ArtenScheckart->AsString());
    }

    // The open amount at a month's end is what became open by then less
    // what was booked by then. Per type (0: every number without a record)
    // the amounts per month; what became open and what was booked, before
    // the months and in each of them.
    QMap<int, QList<double>> amounts;
    double open = 0.0;
    QList<double> opened(count, 0.0);
    QList<double> booked(count, 0.0);

    reopen(data.SQL_Ausstellung);
    for (data.SQL_Ausstellung.First(); !data.SQL_Ausstellung.Eof(); data.SQL_Ausstellung.Next()) {
        qsizetype month = -1;
        switch (placeOf(sums.months, dateOf(*data.SQL_AusstellungAusstelldatum), month)) {
        case Place::Before:
            open += data.SQL_AusstellungZugang->AsFloat();
            break;
        case Place::Within: {
            int type = shownType(*data.SQL_AusstellungScheck_art);
            if (!names.contains(type))
                type = 0;
            QList<double> &row = amounts[type];
            if (row.isEmpty())
                row.resize(count, 0.0);
            row[month] += data.SQL_AusstellungSumme->AsFloat();
            opened[month] += data.SQL_AusstellungZugang->AsFloat();
            break;
        }
        case Place::After:
            break;
        }
    }

    reopen(data.SQL_Buchung);
    for (data.SQL_Buchung.First(); !data.SQL_Buchung.Eof(); data.SQL_Buchung.Next()) {
        qsizetype month = -1;
        const QDate day = dateOf(*data.SQL_BuchungBuchdatum);
        // A booking day that is no date is no booking the months can place.
        if (!day.isValid())
            continue;
        switch (placeOf(sums.months, day, month)) {
        case Place::Before:
            open -= data.SQL_BuchungSumme->AsFloat();
            break;
        case Place::Within:
            booked[month] += data.SQL_BuchungSumme->AsFloat();
            break;
        case Place::After:
            break;
        }
    }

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
