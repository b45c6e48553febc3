// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the regional settings from the locale and intl.ini, and the
// currency format that amounts are shown and typed in.
#include "dates/regional.h"

#include "dates/datetext.h"

#include "base/fileio.h"

#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

RegionalSettings &current()
{
    static RegionalSettings settings;
    return settings;
}

// The first character of a format outside quotes and letters: the
// separator that the format writes between its parts.
QChar separatorOf(const QString &format)
{
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        // Bidirectional marks around the separators are no separator.
        if (!quoted && !c.isLetter() && c != u' ' && c.category() != QChar::Other_Format)
            return c;
    }
    return QChar();
}

// Whether the short date text that a format writes reads back as the same
// date. The date field commits its text on leaving and, when the text is no
// date, writes today in the format and takes the focus back: a format whose
// text does not read back would never let the user out of the field.
bool readsBack(const QString &format, const RegionalSettings &s)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Today(), year, month, day);
    for (const auto &[m, d] : {std::pair{12, 28}, std::pair{1, 5}}) {
        TDateTime value = 0;
        TDateTime back = 0;
        if (!TryEncodeDate(year, m, d, value))
            continue;
        if (!TryParseDate(FormatDate(format, value, s), back, s) || back != value)
            return false;
    }
    return true;
}

// The three numbers of a format alone, in the order in which dates are read
// (the first of its letters y, m, d) and with its widths, joined by the date
// separator: "yyyy. MM. dd." becomes "yyyy.MM.dd", "d.MM.yyyy 'г'." becomes
// "d.MM.yyyy". A month written as a name becomes two digits.
QString numericFormatOf(const QString &format, QChar separator)
{
    QString day = QStringLiteral("dd");
    QString month = QStringLiteral("MM");
    bool dayRead = false;
    bool monthRead = false;
    QChar first;
    QChar quote;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && format.at(i + run) == c)
            ++run;
        // The first run of each letter gives its width.
        const QChar kind = c.toLower();
        if (first.isNull() && (kind == u'd' || kind == u'm' || kind == u'y'))
            first = kind;
        if (kind == u'd' && !dayRead) {
            dayRead = true;
            if (run <= 2)
                day = QString(run, u'd');
        } else if (kind == u'm' && !monthRead) {
            monthRead = true;
            if (run <= 2)
                month = QString(run, u'M');
        }
        i += run;
    }
    const QStringList parts = first == u'y'   ? QStringList{QStringLiteral("yyyy"), month, day}
                              : first == u'd' ? QStringList{day, month, QStringLiteral("yyyy")}
                                              : QStringList{month, day, QStringLiteral("yyyy")};
    return parts.join(separator);
}

// Replaces a short date format whose dates do not read back by its numbers
// alone; where even those fail (a separator that is a digit, a quote or a
// format letter), the separator falls back to "/" as well.
void keepDatesReadable(RegionalSettings &s)
{
    const QString field = s.shortDateFormatAsGiven.left(20);
    if (readsBack(s.shortDateFormat, s) && (field.isEmpty() || readsBack(field, s)))
        return;
    QString numeric = numericFormatOf(s.shortDateFormatAsGiven.isEmpty() ? s.shortDateFormat
                                                                          : s.shortDateFormatAsGiven,
                                      s.dateSeparator);
    if (!readsBack(numeric, s)) {
        s.dateSeparator = u'/';
        numeric = numericFormatOf(numeric, s.dateSeparator);
    }
    s.shortDateFormat = numeric;
    if (!s.shortDateFormatAsGiven.isEmpty())
        s.shortDateFormatAsGiven = numeric;
}

// The [intl] section of a small INI file: keys matched without regard to
// case, values trimmed. A missing file gives an empty map.
QHash<QString, QString> readIntlSection(const QString &path)
{
    QHash<QString, QString> values;
    if (path.isEmpty())
        return values;
    // A file that is no regular file (a FIFO) is not opened; of a large one
    // the beginning is enough for a section of three keys.
    QByteArray bytes;
    try {
        bytes = ReadRegularFile(path, 64 * 1024, OverLimit::Truncate);
    } catch (const EInOutError &) {
        return values;
    }
    QTextStream in(bytes);
    bool inIntl = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            inIntl = line.compare(QStringLiteral("[intl]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inIntl && eq > 0)
            values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Derives iCurrency and iNegCurr from how the locale writes 1 and -1.
void currencyLayoutFromLocale(const QLocale &locale, RegionalSettings &s)
{
    const QString symbol = locale.currencySymbol();
    if (symbol.isEmpty())
        return;
    const QString positive = locale.toCurrencyString(1.0);
    const bool before = positive.startsWith(symbol);
    const bool space = positive.contains(QChar(0x00a0)) || positive.contains(u' ');
    s.currencyFormat = before ? (space ? 2 : 0) : (space ? 3 : 1);
    const QString negative = locale.toCurrencyString(-1.0);
    if (negative.startsWith(u'(')) {
        s.negCurrFormat = before ? (space ? 14 : 0) : (space ? 15 : 4);
    } else if (before) {
        s.negCurrFormat = negative.startsWith(u'-') ? (space ? 9 : 1) : (space ? 12 : 2);
    } else {
        s.negCurrFormat = negative.startsWith(u'-') ? (space ? 8 : 5) : (space ? 13 : 6);
    }
}

QString groupDigits(const QString &digits, QChar separator)
{
    if (separator.isNull())
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

} // namespace

const RegionalSettings &Regional()
{
    return current();
}

void SetRegionalSettings(const RegionalSettings &settings)
{
    current() = settings;
}

QString WidenYear(const QString &format)
{
    QString out;
    bool quoted = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c == u'\'' || c == u'"') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (!quoted && i + run < n && format.at(i + run) == c)
            ++run;
        if (!quoted && (c == u'y' || c == u'Y') && run <= 2)
            out += QString(4, c);
        else
            out += QStringView(format).mid(i, run);
        i += run;
    }
    return out;
}

RegionalSettings ReadRegionalSettings(const QLocale &locale, const QString &iniPath)
{
    RegionalSettings s;
    if (locale.language() != QLocale::C) {
        const QString shortFormat = WidenYear(locale.dateFormat(QLocale::ShortFormat));
        const QChar sep = separatorOf(shortFormat);
        if (!sep.isNull())
            s.dateSeparator = sep;
        s.shortDateFormat = shortFormat.left(15);
        s.shortDateFormatAsGiven = shortFormat;
        s.longDateFormat = locale.dateFormat(QLocale::LongFormat).left(31);
        const QChar timeSep = separatorOf(locale.timeFormat(QLocale::ShortFormat));
        if (!timeSep.isNull())
            s.timeSeparator = timeSep;
        if (!locale.decimalPoint().isEmpty())
            s.decimalSeparator = locale.decimalPoint().at(0);
        s.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
        s.currencyString = locale.currencySymbol();
        currencyLayoutFromLocale(locale, s);
    }

    const QHash<QString, QString> ini = readIntlSection(iniPath);
    // The value of a key, or nullptr when the file does not give it.
    auto value = [&ini](const char *key) -> const QString * {
        const auto it = ini.constFind(QString::fromLatin1(key).toLower());
        return it == ini.cend() ? nullptr : &*it;
    };
    auto text = [&](const char *key, QString &target, int maxLength) {
        if (const QString *v = value(key))
            target = v->left(maxLength);
    };
    // An empty date format would write every date as the empty text, which
    // the date field then refuses for ever; it counts as not given.
    auto format = [&](const char *key, QString &target, int maxLength) -> const QString * {
        const QString *v = value(key);
        if (!v || v->isEmpty())
            return nullptr;
        target = v->left(maxLength);
        return v;
    };
    auto character = [&](const char *key, QChar &target) {
        if (const QString *v = value(key); v && !v->isEmpty())
            target = v->at(0);
    };
    auto integer = [&](const char *key, int &target, int low, int high) {
        bool ok = false;
        const QString *v = value(key);
        const int n = v ? v->toInt(&ok) : 0;
        if (ok && n >= low && n <= high)
            target = n;
    };
    character("sDate", s.dateSeparator);
    if (const QString *given = format("sShortDate", s.shortDateFormat, 15))
        s.shortDateFormatAsGiven = *given;
    format("sLongDate", s.longDateFormat, 31);
    character("sTime", s.timeSeparator);
    character("sDecimal", s.decimalSeparator);
    character("sThousand", s.thousandSeparator);
    text("sCurrency", s.currencyString, 20);
    integer("iCurrency", s.currencyFormat, 0, 3);
    integer("iNegCurr", s.negCurrFormat, 0, 15);
    integer("iCurrDigits", s.currencyDecimals, 0, 9);
    keepDatesReadable(s);
    return s;
}

QString FormatCurrency(double value, const RegionalSettings &s)
{
    const QString number = QString::number(std::fabs(value), 'f', s.currencyDecimals);
    // A value that rounds to zero is shown without a sign.
    const bool negative = value < 0 && std::any_of(number.cbegin(), number.cend(), [](QChar c) {
        return c >= u'1' && c <= u'9';
    });
    const qsizetype dot = number.indexOf(u'.');
    QString body = groupDigits(dot < 0 ? number : number.left(dot), s.thousandSeparator);
    if (dot >= 0)
        body += s.decimalSeparator + number.mid(dot + 1);
    const QString &cur = s.currencyString;
    if (!negative) {
        switch (s.currencyFormat) {
        case 1: return body + cur;
        case 2: return cur + u' ' + body;
        case 3: return body + u' ' + cur;
        default: return cur + body;
        }
    }
    switch (s.negCurrFormat) {
    case 1: return u'-' + cur + body;
    case 2: return cur + u'-' + body;
    case 3: return cur + body + u'-';
    case 4: return u'(' + body + cur + u')';
    case 5: return u'-' + body + cur;
    case 6: return body + u'-' + cur;
    case 7: return body + cur + u'-';
    case 8: return u'-' + body + u' ' + cur;
    case 9: return u'-' + cur + u' ' + body;
    case 10: return body + u' ' + cur + u'-';
    case 11: return cur + u' ' + body + u'-';
    case 12: return cur + u' ' + u'-' + body;
    case 13: return body + u'-' + u' ' + cur;
    case 14: return u'(' + cur + u' ' + body + u')';
    case 15: return u'(' + body + u' ' + cur + u')';
    default: return u'(' + cur + body + u')';
    }
}

bool ParseFloat(const QString &input, double &value, const RegionalSettings &s)
{
    QString text = input.trimmed();
    if (!s.currencyString.isEmpty()) {
        if (text.endsWith(s.currencyString))
            text.chop(s.currencyString.size());
        else if (text.startsWith(s.currencyString))
            text.remove(0, s.currencyString.size());
        text = text.trimmed();
    }
    auto isDigit = [&text](qsizetype at) { return at < text.size() && text.at(at).unicode() < 128 && text.at(at).isDigit(); };
    QString plain;
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        plain += text.at(i++);
    bool digits = false;
    // The whole part: plain digits, or groups of three after a first group of
    // one to three, split by the thousands separator. Anything else with the
    // separator in it ("12.50" in German) is no number, never 1250.
    qsizetype group = 0;
    bool grouped = false;
    for (; isDigit(i); ++i) {
        plain += text.at(i);
        digits = true;
        ++group;
        const bool separatorFollows = i + 1 < text.size() && text.at(i + 1) == s.thousandSeparator
            && s.thousandSeparator != s.decimalSeparator && isDigit(i + 2);
        if (separatorFollows) {
            if ((grouped && group != 3) || (!grouped && group > 3))
                return false;
            grouped = true;
            group = 0;
            ++i;
        }
    }
    if (grouped && group != 3)
        return false;
    if (i < text.size() && text.at(i) == s.decimalSeparator) {
        plain += u'.';
        for (++i; i < text.size() && text.at(i).unicode() < 128 && text.at(i).isDigit(); ++i) {
            plain += text.at(i);
            digits = true;
        }
    }
    if (digits && i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        plain += u'e';
        ++i;
        if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
            plain += text.at(i++);
        bool expDigits = false;
        for (; i < text.size() && text.at(i).unicode() < 128 && text.at(i).isDigit(); ++i) {
            plain += text.at(i);
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (!digits || i != text.size())
        return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseCurrency(const QString &input, double &value, const RegionalSettings &s)
{
    if (ParseFloat(input, value, s))
        return true;
    // One or two dashes right after the decimal separator stand for its
    // digits; the symbol may follow them ("30,- €").
    QString text = input.trimmed();
    if (!s.currencyString.isEmpty() && text.endsWith(s.currencyString)) {
        text.chop(s.currencyString.size());
        text = text.trimmed();
    }
    for (const QString &dashes : {QStringLiteral("--"), QStringLiteral("-")}) {
        const QString tail = QString(s.decimalSeparator) + dashes;
        if (text.endsWith(tail)) {
            const QString whole = text.left(text.size() - tail.size());
            // The whole part has digits and no separator of its own left.
            if (whole.isEmpty() || !whole.back().isDigit())
                return false;
            return ParseFloat(whole, value, s);
        }
    }
    return false;
}
