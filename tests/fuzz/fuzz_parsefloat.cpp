// SPDX-License-Identifier: GPL-3.0-or-later
// ParseFloat, the reader of every typed float and currency amount, on any
// text under regional settings of the usual kinds or any separators and
// symbol. A text it accepts gives a finite number, and grouped digits mean
// the same as the digits alone.
// Links: dates
#include "fuzzsupport.h"

#include "dates/regional.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    RegionalSettings s;
    static const char16_t decimals[] = {u'.', u',', u'\u066b'};
    static const char16_t thousands[] = {u',', u'.', u' ', u'\'', u'\u00a0', 0};
    static const char16_t *const symbols[] = {u"€", u"$", u"DM", u"Fr.", u"kr", u""};
    const bool anySettings = in.choice(4) == 0;
    if (anySettings) {
        s.decimalSeparator = in.character();
        s.thousandSeparator = in.character();
        s.currencyString = QString::fromUtf8(in.bytes(in.choice(4)));
    } else {
        s.decimalSeparator = QChar(decimals[in.choice(3)]);
        s.thousandSeparator = QChar(thousands[in.choice(6)]);
        s.currencyString = QString::fromUtf16(symbols[in.choice(6)]);
    }
    const QString text = in.restAsText();

    double value = 0;
    if (!ParseFloat(text, value, s))
        return 0;
    FUZZ_CHECK(std::isfinite(value), text);
    if (anySettings || s.thousandSeparator.isNull() || s.thousandSeparator == s.decimalSeparator)
        return 0;
    // The same text without its grouping is the same number.
    const qsizetype decimalAt = text.indexOf(s.decimalSeparator);
    QString whole = decimalAt < 0 ? text : text.left(decimalAt);
    const QString tail = decimalAt < 0 ? QString() : text.mid(decimalAt);
    if (s.currencyString.contains(s.thousandSeparator) || s.currencyString.contains(s.decimalSeparator))
        return 0;
    whole.remove(s.thousandSeparator);
    double ungrouped = 0;
    FUZZ_CHECK(ParseFloat(whole + tail, ungrouped, s) && ungrouped == value, text + QStringLiteral(" / ") + whole + tail);
    return 0;
}
