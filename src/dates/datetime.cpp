// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar arithmetic on day numbers; Today and Now read the clock seam.
#include "dates/datetime.h"

#include "base/errors.h"

#include <cmath>

namespace {

constexpr int DaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    const int y = year - 1;
    value = 365.0 * y + y / 4 - y / 100 + y / 400 + DaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month] + day;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
    return value;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    // Outside 1 January 1 to 31 December 9999 (and for no number at all)
    // there is no date; such values must not reach the integer conversion.
    constexpr double AfterLastDay = 3652060.0;
    if (!(value >= 1.0 && value < AfterLastDay)) {
        year = 0;
        month = 0;
        day = 0;
        return;
    }
    // Days elapsed since 1 January of year 1, split into 400-, 100-, 4- and
    // 1-year cycles; the last day of a 100- or 4-year cycle needs its clamp.
    long long n = static_cast<long long>(std::floor(value)) - 1;
    long long y = (n / 146097) * 400;
    n %= 146097;
    long long c = n / 36524;
    if (c == 4)
        c = 3;
    y += c * 100;
    n -= c * 36524;
    y += (n / 1461) * 4;
    n %= 1461;
    long long k = n / 365;
    if (k == 4)
        k = 3;
    y += k;
    n -= k * 365;
    year = static_cast<int>(y + 1);
    const int leap = IsLeapYear(year) ? 1 : 0;
    month = 12;
    while (month > 1 && DaysBeforeMonth[leap][month] > n)
        --month;
    day = static_cast<int>(n - DaysBeforeMonth[leap][month] + 1);
}

int DayOfWeek(TDateTime value)
{
    if (!std::isfinite(value))
        return 0;
    const double days = std::floor(value + 1.0 / 172800000.0);
    double rest = std::fmod(days, 7.0);
    if (rest < 0)
        rest += 7.0;
    return static_cast<int>(rest) + 1;
}


TDateTime Today()
{
    return DateToValue(CurrentDateTime().date());
}

TDateTime Now()
{
    const QDateTime now = CurrentDateTime();
    return DateToValue(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

TDateTime DateToValue(const QDate &date)
{
    TDateTime value = 0;
    if (!date.isValid() || !TryEncodeDate(date.year(), date.month(), date.day(), value))
        return 0;
    return value;
}

QDate ValueToDate(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}
