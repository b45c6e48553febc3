// SPDX-License-Identifier: GPL-3.0-or-later
// Plain number text in the general format.
#include "dates/numbertext.h"

#include <cmath>

QString FormatFloatGeneral(double value, const RegionalSettings &settings)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    // Qt's 'g' keeps up to 15 significant digits and drops trailing zeros;
    // it switches to the exponent form at other bounds than ours, so the
    // form is chosen here and the digits come from 'e' or 'f'.
    const QString scientific = QString::number(value, 'e', 14); // d.dddddddddddddde±XX
    const qsizetype e = scientific.indexOf(u'e');
    const int exponent = scientific.mid(e + 1).toInt();
    QString text;
    if (exponent >= 15 || exponent < -5) {
        QString mantissa = scientific.left(e);
        if (mantissa.contains(u'.')) {
            while (mantissa.endsWith(u'0'))
                mantissa.chop(1);
            if (mantissa.endsWith(u'.'))
                mantissa.chop(1);
        }
        text = mantissa + u'E' + QString::number(exponent);
    } else {
        // 15 significant digits in all: the digits after the point are what
        // is left after the integer part.
        const int decimals = std::max(0, 14 - exponent);
        text = QString::number(value, 'f', decimals);
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        if (text == QStringLiteral("-0"))
            text = QStringLiteral("0");
    }
    text.replace(u'.', settings.decimalSeparator);
    return text;
}
