// SPDX-License-Identifier: GPL-3.0-or-later
// The date settings a test fixes: German regional settings, and a clock
// stopped at one moment.
#pragma once

#include "dates/datetime.h"
#include "dates/regional.h"

#include <QDateTime>

namespace testsupport {

// Dates as 28.12.1996 (the short format given, as a German locale gives it),
// the long format "dddd, d. MMMM yyyy", amounts as 1.234,50 € and -1.234,50 €.
inline RegionalSettings german()
{
    RegionalSettings s;
    s.dateSeparator = u'.';
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.shortDateFormatAsGiven = s.shortDateFormat;
    s.longDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    s.decimalSeparator = u',';
    s.thousandSeparator = u'.';
    s.currencyString = QStringLiteral("€");
    s.currencyFormat = 3;
    s.negCurrFormat = 8;
    return s;
}

// 15 June 2026, 14:30.
inline const QDateTime FixedNow{QDate(2026, 6, 15), QTime(14, 30)};

// Now and Today answer at until SetClock({}) gives back the system clock.
inline void fixClock(const QDateTime &at = FixedNow)
{
    SetClock([at] { return at; });
}

} // namespace testsupport
