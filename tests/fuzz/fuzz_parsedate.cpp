// SPDX-License-Identifier: GPL-3.0-or-later
// ParseDate on any text, under each of the three date orders and a date
// separator of the usual ones or any character. A date it accepts is a real
// calendar day, reads back from its own short date text, and ParseDate and
// TryParseDate agree.
// Links: dates
#include "fuzzsupport.h"

#include "base/clock.h"
#include "base/errors.h"
#include "dates/datetext.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A fixed today, so that a finding repeats on another day.
    SetClock([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    RegionalSettings s;
    static const char16_t separators[] = {u'/', u'.', u'-', u' ', u'\u00a0'};
    const int sepChoice = in.choice(6);
    const uint8_t sepByte = in.byte();
    s.dateSeparator = sepChoice < 5 ? QChar(separators[sepChoice]) : QChar(static_cast<char16_t>(sepByte));
    static const char16_t *const formats[] = {u"m/d/yy", u"dd/mm/yyyy", u"yyyy/mm/dd",
                                              u"d/m/yyyy", u"mm/dd/yyyy", u"yy/m/d"};
    s.shortDateFormat = QString::fromUtf16(formats[in.choice(6)]);
    const QString text = in.restAsText();

    TDateTime value = 0;
    const bool ok = TryParseDate(text, value, s);
    bool threw = false;
    try {
        FUZZ_CHECK(ParseDate(text, s) == value || !ok, text);
    } catch (const EConvertError &e) {
        threw = true;
        FUZZ_CHECK(e.message().contains(text), e.message());
    }
    FUZZ_CHECK(threw == !ok, text);
    if (!ok)
        return 0;
    // Day 1 is 1 January 1, day 3652059 is 31 December 9999.
    FUZZ_CHECK(value >= 1 && value <= 3652059 && value == static_cast<double>(static_cast<int>(value)), text);
    // A date with a four-digit year reads back from the text of the
    // four-digit format whatever separator is in force, unless the separator
    // is a digit or a blank that the reader skips.
    if (!s.dateSeparator.isDigit() && s.dateSeparator != u' ' && value >= EncodeDate(1000, 1, 1)) {
        RegionalSettings wide = s;
        wide.shortDateFormat = WidenYear(s.shortDateFormat);
        TDateTime back = 0;
        const QString written = FormatDate(wide.shortDateFormat, value, wide);
        FUZZ_CHECK(TryParseDate(written, back, wide) && back == value, text + QStringLiteral(" -> ") + written);
    }
    return 0;
}
