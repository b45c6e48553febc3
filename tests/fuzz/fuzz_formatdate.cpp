// SPDX-License-Identifier: GPL-3.0-or-later
// FormatDate with any format text on any date value, including values no
// date field should hold (negative, beyond year 9999, NaN, infinite), and
// with any short and long date formats for the "ddddd" and "dddddd" tokens.
// The text is at most 255 characters.
// Links: dates
#include "fuzzsupport.h"

#include "base/clock.h"
#include "dates/datetext.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetClock([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    RegionalSettings s;
    // Either a real day, or any eight bytes as the value.
    const int kind = in.choice(3);
    const double raw = in.anyDouble();
    TDateTime value = raw;
    if (kind == 0) {
        const uint32_t day = static_cast<uint32_t>(in.byte()) << 16 | static_cast<uint32_t>(in.byte()) << 8 | in.byte();
        value = 1 + day % 3652059;
    }
    s.dateSeparator = in.character();
    s.timeSeparator = in.character();
    const QString text = in.restAsText();
    // The text in three: the format, the short and the long date format.
    const QStringList parts = text.split(QChar(0));
    const QString format = parts.value(0);
    s.shortDateFormat = parts.value(1, s.shortDateFormat).left(15);
    s.longDateFormat = parts.value(2, s.longDateFormat).left(31);

    const QString out = FormatDate(format, value, s);
    FUZZ_CHECK(out.size() <= 255, format);
    DateToText(value, s);
    if (kind == 0) {
        // A valid day writes its own numbers: "d.m.yyyy" gives them back.
        int y = 0, m = 0, d = 0;
        DecodeDate(value, y, m, d);
        s.dateSeparator = u'.';
        const QString numeric = FormatDate(QStringLiteral("d/m/yyyy"), value, s);
        FUZZ_CHECK(numeric == QStringLiteral("%1.%2.%3").arg(d).arg(m).arg(y, 4, 10, QLatin1Char('0')), numeric);
    }
    return 0;
}
