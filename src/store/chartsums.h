// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of the chart: the checks' amounts per month and check type
// over the last months, and the amount still open at each month's end, read
// through the chart's datasets of the checkbook and folded from days into
// months here.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

struct DiagrammData;

struct ChartType {
    int number = 0;  // the type number as the register shows it; 0: unknown types
    QString name;    // "unbekannt" for a number without a type record
    QList<double> amounts; // one per month

    bool operator==(const ChartType &) const = default;
};

struct ChartSums {
    QList<QDate> months;      // the first day of each month, oldest first
    QList<ChartType> types;   // the types with checks in these months, by number; unknown last
    QList<double> openAtEnd;  // one per month

    bool operator==(const ChartSums &) const = default;
};

// The months that end with today's month, oldest first: count first days.
QList<QDate> LastMonths(const QDate &today, int count);

// Runs the chart's queries for the count months up to today's and folds
// their rows. A check counts in the month of its issue date, under the type
// the register shows for it (a number below 1 is type 1; a number without a
// type record, or one too large for an integer, is "unbekannt"). A check is
// open at a month's end when it was issued by then and is not booked
// ("Nein") or booked ("Ja") on a later day; a booked check without booking
// date is not open. A check without an issue date that is a date counts as
// issued before the months shown, as the open balance counts it: it has no
// bar and is open as the rule says. The days are compared in SQL, so a
// booking date that another program wrote as a text that is no date is
// compared as that text. Raises the engine's error when a query cannot run;
// the datasets stay open after it so that the next reading can reuse an
// unchanged result.
ChartSums ReadChartSums(DiagrammData &data, const QDate &today, int count);
