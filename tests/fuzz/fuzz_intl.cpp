// SPDX-License-Identifier: GPL-3.0-or-later
// The intl.ini reader on any bytes, over the C locale or a real one. The
// settings it gives hold their limits, and a date written in the short date
// format they give reads back as the same date: the date field relies on
// that to let the user leave it.
// Links: dates
#include "fuzzsupport.h"

#include "base/clock.h"
#include "dates/datetext.h"

#include <QLocale>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetClock([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    static const QLocale locales[] = {QLocale::c(), QLocale(u"de_DE"), QLocale(u"en_US"), QLocale(u"hu_HU"),
                                      QLocale(u"bg_BG"), QLocale(u"fa_IR"), QLocale(u"ja_JP"), QLocale(u"ar_EG")};
    const QLocale &locale = locales[in.choice(8)];
    static const QString path = fuzz::ScratchDirectory() + QStringLiteral("/intl.ini");
    fuzz::WriteFile(path, in.rest());

    const RegionalSettings s = ReadRegionalSettings(locale, path);
    FUZZ_CHECK(s.shortDateFormat.size() <= 15 && !s.shortDateFormat.isEmpty(), s.shortDateFormat);
    FUZZ_CHECK(s.longDateFormat.size() <= 31, s.longDateFormat);
    FUZZ_CHECK(s.currencyString.size() <= 20 || locale.language() != QLocale::C, s.currencyString);
    FUZZ_CHECK(s.currencyFormat >= 0 && s.currencyFormat <= 3, QString::number(s.currencyFormat));
    FUZZ_CHECK(s.negCurrFormat >= 0 && s.negCurrFormat <= 15, QString::number(s.negCurrFormat));
    FUZZ_CHECK(s.currencyDecimals >= 0 && s.currencyDecimals <= 9, QString::number(s.currencyDecimals));

    // Dates of this year: a format without a year reads them back too.
    for (const TDateTime day : {EncodeDate(2026, 12, 28), EncodeDate(2026, 1, 5), EncodeDate(2026, 10, 31)}) {
        TDateTime back = 0;
        const QString text = FormatDate(s.shortDateFormat, day, s);
        FUZZ_CHECK(TryParseDate(text, back, s) && back == day,
                   s.shortDateFormat + QStringLiteral(" sep ") + s.dateSeparator + QStringLiteral(" -> ") + text);
        if (!s.shortDateFormatAsGiven.isEmpty()) {
            const QString field = s.shortDateFormatAsGiven.left(20);
            const QString fieldText = FormatDate(field, day, s);
            FUZZ_CHECK(TryParseDate(fieldText, back, s) && back == day, field + QStringLiteral(" -> ") + fieldText);
        }
    }
    FormatCurrency(-1234.5, s);
    return 0;
}
