// SPDX-License-Identifier: GPL-3.0-or-later
// Date values and the calendar arithmetic: a date is a 64-bit floating-point
// day number, 1 January of year 1 being day 1; the fraction is the part of
// the day elapsed. Today and Now read the clock through one seam.
#pragma once

#include "base/clock.h"

#include <QDate>

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raises EConvertError "Ungültiges Argument für Datumskodierung" unless
// 1 <= year <= 9999, 1 <= month <= 12 and 1 <= day <= DaysInMonth.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
// A value outside 1 January 1 to 31 December 9999, or no number, gives 0, 0, 0.
void DecodeDate(TDateTime value, int &year, int &month, int &day);

// 1 (Sunday) to 7 (Saturday); half a millisecond is added so that a value a
// hair below midnight counts as the following day. 0 for an infinite value or
// no number.
int DayOfWeek(TDateTime value);

TDateTime Today();
TDateTime Now();


// Conversions between the day number and Qt's types (whole days only).
TDateTime DateToValue(const QDate &date);
QDate ValueToDate(TDateTime value);
