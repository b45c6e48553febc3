// SPDX-License-Identifier: GPL-3.0-or-later
// FormatCurrency on any number under any of the currency layouts, and its
// way back: the amount as shown (positive) and as edited (any sign, no
// grouping) reads back through ParseFloat as the rounded amount.
// Links: dates
#include "fuzzsupport.h"

#include "dates/regional.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    RegionalSettings s;
    static const char16_t decimals[] = {u'.', u','};
    static const char16_t thousands[] = {u',', u'.', u' ', u'\'', u'\u00a0', 0};
    static const char16_t *const symbols[] = {u"€", u"$", u"DM", u"Fr.", u"kr", u"", u"EUR"};
    s.decimalSeparator = QChar(decimals[in.choice(2)]);
    s.thousandSeparator = QChar(thousands[in.choice(6)]);
    if (s.thousandSeparator == s.decimalSeparator)
        s.thousandSeparator = QChar();
    s.currencyString = QString::fromUtf16(symbols[in.choice(7)]);
    s.currencyFormat = in.choice(4);
    s.negCurrFormat = in.choice(16);
    s.currencyDecimals = in.choice(10);
    const bool anyValue = in.choice(2) == 0;
    double value = in.anyDouble();
    if (!anyValue) {
        // Amounts a checkbook holds: cents up to a billion.
        value = std::fmod(value, 1e9);
        if (!std::isfinite(value))
            value = 0;
    }

    const QString shown = FormatCurrency(value, s);
    FUZZ_CHECK(!shown.isEmpty(), shown);
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return 0;

    const double rounded = QString::number(value, 'f', s.currencyDecimals).toDouble();
    double back = 0;
    if (value >= 0) {
        FUZZ_CHECK(ParseFloat(shown, back, s) && back == rounded, shown);
    }
    QString edited = QString::number(value, 'f', s.currencyDecimals);
    edited.replace(u'.', s.decimalSeparator);
    FUZZ_CHECK(ParseFloat(edited, back, s) && back == rounded, edited);
    return 0;
}
