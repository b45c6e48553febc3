// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing and formatting of date text by the regional settings.
#include "dates/datetext.h"

#include "base/errors.h"

const char16_t *const ShortMonthNames[12] = {u"Jan", u"Feb", u"Mär", u"Apr", u"Mai", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
const char16_t *const LongMonthNames[12] = {u"Januar", u"Februar", u"März",     u"April",
                                             u"Mai",    u"Juni",    u"Juli",     u"August",
                                             u"September", u"Oktober", u"November", u"Dezember"};
const char16_t *const ShortDayNames[7] = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
const char16_t *const LongDayNames[7] = {u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                                          u"Donnerstag", u"Freitag", u"Samstag"};

namespace {

enum class DateOrder { MDY, DMY, YMD };

DateOrder orderOf(const QString &format)
{
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case u'Y':
            return DateOrder::YMD;
        case u'M':
            return DateOrder::MDY;
        case u'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// A cursor over the typed text with the reading steps of the parser.
struct Scanner {
    const QString &text;
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < text.size() && text.at(pos) == u' ')
            ++pos;
    }

    // Reads at most four significant digits: before each further digit the
    // reading stops once the value is 1000 or more.
    bool number(int &value, int &digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
            if (digits > 0 && value >= 1000)
                break;
            value = value * 10 + (text.at(pos).unicode() - u'0');
            ++digits;
            ++pos;
        }
        return digits > 0;
    }

    bool separator(QChar sep)
    {
        skipBlanks();
        if (pos < text.size() && text.at(pos) == sep) {
            ++pos;
            return true;
        }
        return false;
    }
};

// A year typed with one or two digits lands in the hundred years that start
// 79 years before the current one, so dates written with two-digit years
// round-trip instead of moving back a century.
int windowedYear(int twoDigits)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(Today(), y, m, d);
    const int start = y - 79;
    int year = (start / 100) * 100 + twoDigits;
    if (year < start)
        year += 100;
    return year;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void formatInto(QString &out, const QString &format, TDateTime value, const RegionalSettings &s, int depth)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n && out.size() < 256) {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(format).mid(i + 1, stop - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && format.at(i + run) == c)
            ++run;
        switch (c.toLower().unicode()) {
        case u'd':
            if (run == 1)
                out += QString::number(day);
            else if (run == 2)
                out += twoDigits(day);
            else if (run <= 4 && month >= 1) // a value that is no date has no weekday
                out += QString::fromUtf16((run == 3 ? ShortDayNames : LongDayNames)[DayOfWeek(value) - 1]);
            else if (run >= 5 && depth < 2)
                formatInto(out, run == 5 ? s.shortDateFormat : s.longDateFormat, value, s, depth + 1);
            break;
        case u'm':
            if (run == 1)
                out += QString::number(month);
            else if (run == 2)
                out += twoDigits(month);
            else if (month >= 1 && month <= 12)
                out += QString::fromUtf16(run == 3 ? ShortMonthNames[month - 1] : LongMonthNames[month - 1]);
            break;
        case u'y':
            if (run <= 2)
                out += twoDigits(year % 100);
            else
                out += QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
            break;
        case u'/':
            out += QString(run, s.dateSeparator);
            break;
        case u':':
            out += QString(run, s.timeSeparator);
            break;
        default:
            out += QStringView(format).mid(i, run);
            break;
        }
        i += run;
    }
}

} // namespace

bool TryParseDate(const QString &text, TDateTime &value, const RegionalSettings &settings)
{
    const DateOrder order = orderOf(settings.shortDateFormat);
    Scanner scan{text};
    int n1 = 0, n2 = 0, n3 = 0, digits1 = 0, digits2 = 0, digits3 = 0;
    if (!scan.number(n1, digits1) || !scan.separator(settings.dateSeparator) || !scan.number(n2, digits2))
        return false;
    int year = 0, month = 0, day = 0, yearDigits = 0;
    // A separator after the second number with nothing after it ("28.12.",
    // as Germans write a day of this year) counts as no year at all.
    const bool third = scan.separator(settings.dateSeparator);
    const qsizetype afterSeparator = scan.pos;
    scan.skipBlanks();
    const bool yearGiven = third && scan.pos != text.size();
    scan.pos = afterSeparator;
    if (yearGiven) {
        if (!scan.number(n3, digits3))
            return false;
        switch (order) {
        case DateOrder::DMY:
            day = n1, month = n2, year = n3, yearDigits = digits3;
            break;
        case DateOrder::MDY:
            month = n1, day = n2, year = n3, yearDigits = digits3;
            break;
        case DateOrder::YMD:
            year = n1, month = n2, day = n3, yearDigits = digits1;
            break;
        }
        if (yearDigits <= 2)
            year = windowedYear(year);
    } else {
        int d = 0;
        DecodeDate(Today(), year, month, d);
        if (order == DateOrder::DMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    scan.skipBlanks();
    if (scan.pos != text.size())
        return false;
    return TryEncodeDate(year, month, day, value);
}

TDateTime ParseDate(const QString &text, const RegionalSettings &settings)
{
    TDateTime value = 0;
    if (!TryParseDate(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
    return value;
}

QString FormatDate(const QString &format, TDateTime value, const RegionalSettings &settings)
{
    QString out;
    formatInto(out, format, value, settings, 0);
    out.truncate(255);
    return out;
}

QString DateToText(TDateTime value, const RegionalSettings &settings)
{
    if (value == 0)
        return QString();
    return FormatDate(settings.shortDateFormat, value, settings);
}
