// SPDX-License-Identifier: GPL-3.0-or-later
// Date text: parsing a typed date and formatting a date value by a format.
// Both follow the regional settings; every date the program reads or writes
// as text goes through these two.
#pragma once

#include "dates/datetime.h"
#include "dates/regional.h"

// Parses by the order of the short date format (first of Y, M, D). Raises
// EConvertError "'<text>' ist kein gültiges Datum" on any failure. A one- or
// two-digit year lands in the window from 79 years before to 20 years after
// the current year; without a year ("28.12" or "28.12.") the date lies in
// the current year.
TDateTime ParseDate(const QString &text, const RegionalSettings &settings = Regional());
bool TryParseDate(const QString &text, TDateTime &value, const RegionalSettings &settings = Regional());

// Formats by the tokens d, m, y (runs of one letter), "/" and ":", quoted
// text; the result is cut at 255 characters.
QString FormatDate(const QString &format, TDateTime value, const RegionalSettings &settings = Regional());

// The short date text of a value; the empty text for 0 (no date).
QString DateToText(TDateTime value, const RegionalSettings &settings = Regional());

extern const char16_t *const ShortMonthNames[12];
extern const char16_t *const LongMonthNames[12];
extern const char16_t *const ShortDayNames[7];
extern const char16_t *const LongDayNames[7];
