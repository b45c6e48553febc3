// SPDX-License-Identifier: GPL-3.0-or-later
// The regional settings: date and time separators, the short and long date
// formats and the number and currency formats. They are read once at start
// from the user's locale, with single keys overridden by an optional
// intl.ini in the program directory; the original defaults hold where
// neither gives a value.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

struct RegionalSettings {
    QChar dateSeparator = u'/';                   // sDate
    QString shortDateFormat = QStringLiteral("m/d/yy");        // sShortDate, <= 15
    QString longDateFormat = QStringLiteral("mmmm d, yyyy");   // sLongDate, <= 31
    QChar timeSeparator = u':';                   // sTime
    QChar decimalSeparator = u'.';                // sDecimal
    QChar thousandSeparator = u',';               // sThousand
    QString currencyString = QStringLiteral("$"); // sCurrency
    int currencyFormat = 0;      // iCurrency: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int negCurrFormat = 0;       // iNegCurr: the sixteen Windows layouts, 0 "($1)"
    int currencyDecimals = 2;    // iCurrDigits

    // sShortDate as the locale or the file gave it, before the cut to 15;
    // empty when neither gave one. The date edit keeps its own copy of up to
    // 20 characters of it, with its own default where it is empty.
    QString shortDateFormatAsGiven;
};

// The settings in force; default-constructed until SetRegionalSettings runs.
const RegionalSettings &Regional();
void SetRegionalSettings(const RegionalSettings &settings);

// Builds the settings from a locale (the C locale gives none of its own)
// and then the [intl] section of iniPath when that file exists. A short date
// format whose dates would not read back by these settings (text after the
// year, marks around the separators, another separator) is replaced by its
// day, month and year alone, joined by the date separator.
RegionalSettings ReadRegionalSettings(const QLocale &locale, const QString &iniPath);

// Widens a two-digit year in a Qt or Windows date format to four digits:
// dd.MM.yy becomes dd.MM.yyyy; quoted text is left alone.
QString WidenYear(const QString &format);

// Amounts in the currency format of the settings: thousands grouped,
// currencyDecimals digits, symbol placed by iCurrency / iNegCurr.
QString FormatCurrency(double value, const RegionalSettings &settings = Regional());
// A number as typed for a currency or float field: optional sign, digits with
// optional thousands separators, the decimal separator, and the currency
// symbol before or after. Returns false when the text is not a number.
bool ParseFloat(const QString &text, double &value, const RegionalSettings &settings = Regional());
// An amount as typed for a currency field: ParseFloat's numbers, and whole
// currency units written with a dash for the decimals as Germans write them
// ("30,-" and "30,--" are 30,00, also with the currency symbol).
bool ParseCurrency(const QString &text, double &value, const RegionalSettings &settings = Regional());
