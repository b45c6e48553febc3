// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of a search over the rows of a table, and its form for a pass
// over many rows.
#include "tables/rowfilter.h"

#include "dates/datetext.h"
#include "dates/regional.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QString FoldSearchText(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        // After folding: the capital sharp s folds to ß, which is "ss" too.
        const QChar lower = c.toCaseFolded();
        if (lower == u'ß')
            folded += QStringLiteral("ss");
        else
            folded += lower;
    }
    return folded;
}

QStringList SearchWords(const QString &typed)
{
    QStringList words;
    for (const QString &word : typed.split(QChar(u' '), Qt::SkipEmptyParts)) {
        const QString folded = FoldSearchText(word.trimmed());
        if (!folded.isEmpty())
            words.append(folded);
    }
    return words;
}

namespace {

// The plain form of an amount: its digits rounded to the currency's places,
// the decimal separator of the settings, no grouping ("1234,50"), a minus
// sign as the currency text has one (not for an amount shown as zero).
QString plainAmount(double d, const RegionalSettings &regional)
{
    QString plain = QString::number(std::fabs(d), 'f', regional.currencyDecimals);
    if (d < 0 && std::any_of(plain.cbegin(), plain.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        plain.prepend(u'-');
    plain.replace(u'.', regional.decimalSeparator);
    return plain;
}

} // namespace

QString SearchTextOfValue(const TValue &value, const TFieldDef &column)
{
    if (IsNullValue(value))
        return QString();
    if (const auto *text = std::get_if<QString>(&value))
        return FoldSearchText(*text);
    if (const auto *i = std::get_if<qint64>(&value)) {
        if (column.DataType == TFieldType::ftDate)
            return FoldSearchText(DateToText(static_cast<double>(*i)));
        return QString::number(*i);
    }
    const double d = std::get<double>(value);
    switch (column.DataType) {
    case TFieldType::ftDate:
        return FoldSearchText(DateToText(d));
    case TFieldType::ftCurrency:
    case TFieldType::ftFloat: {
        // As shown ("1.234,50 €") and as typed without grouping ("1234,50").
        if (!std::isfinite(d))
            return FoldSearchText(FormatCurrency(d));
        return FoldSearchText(FormatCurrency(d)) + u'\n' + plainAmount(d, Regional());
    }
    default:
        return FoldSearchText(QString::number(d, 'g', 15));
    }
}

bool RowMatchesFilter(const TRowFilter &filter, const QList<TFieldDef> &columns, const TValue *values)
{
    if (filter.words.isEmpty())
        return true;
    return TRowMatcher(filter, columns).Matches(values);
}

// --- TRowMatcher ---------------------------------------------------------------

namespace {

// Whether every character of word is among those of alphabet.
bool madeOf(const QString &word, const QString &alphabet)
{
    for (const QChar c : word) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

const QString Digits = QStringLiteral("0123456789");

// The table of days met lately has 2^RecentDayBits places: room for the days
// of decades of checks.
constexpr int RecentDayBits = 14;

bool hasDigit(const QString &text)
{
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

// Every character the folded short date text of any day can hold: the
// digits, and what the format adds (separators, quoted text, the names of
// the months and days), which a year's months and a week's days all show.
QString dateAlphabet()
{
    QString alphabet = Digits;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 7; ++day)
            alphabet += FoldSearchText(DateToText(EncodeDate(2001, month, day)));
    }
    return alphabet;
}

// What the currency format puts around the digits of an amount, positive
// and negative, grouped, as it is searched (see SearchTextOfValue).
QString amountDecoration(const RegionalSettings &regional)
{
    QString decoration = QStringLiteral("\n");
    for (const double sample : {1234567.891, -1234567.891}) {
        decoration += FoldSearchText(FormatCurrency(sample, regional));
        decoration += plainAmount(sample, regional);
    }
    QString withoutDigits;
    for (const QChar c : decoration) {
        if (!(c >= u'0' && c <= u'9'))
            withoutDigits += c;
    }
    return withoutDigits;
}

// The decimal text of an integer, as QString::number writes it, into out.
void writeDecimal(QByteArray &out, qint64 value)
{
    char buffer[24];
    char *end = buffer + sizeof buffer;
    char *at = end;
    // Through the unsigned magnitude, so that the smallest integer works too.
    quint64 rest = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    do {
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        *--at = '-';
    out.resize(0);
    out.append(at, end - at);
}

// Whether needle (not empty) occurs in haystack. Needles are typed words
// and haystacks a line of text: the first byte is looked for, the rest
// compared, without the setting up that memmem does for long needles.
bool occursIn(const char *haystack, size_t length, const QByteArray &needle)
{
    const auto n = static_cast<size_t>(needle.size());
    if (n == 0 || n > length)
        return false;
    const char first = needle.front();
    const char *rest = needle.constData() + 1;
    const char *at = haystack;
    const char *last = haystack + (length - n);
    while (at <= last) {
        at = static_cast<const char *>(std::memchr(at, first, static_cast<size_t>(last - at) + 1));
        if (!at)
            return false;
        if (std::memcmp(at + 1, rest, n - 1) == 0)
            return true;
        ++at;
    }
    return false;
}

} // namespace

TRowMatcher::TRowMatcher(const TRowFilter &filter, const QList<TFieldDef> &columns)
{
    const RegionalSettings &regional = Regional();
    m_currencyDecimals = regional.currencyDecimals;
    bool anyDate = false, anyAmount = false;
    for (int position : filter.columns) {
        if (position < 0 || position >= columns.size())
            continue;
        const TFieldDef &def = columns[position];
        Kind kind = Kind::Other;
        switch (def.DataType) {
        case TFieldType::ftDate:
            kind = Kind::Date;
            anyDate = true;
            break;
        case TFieldType::ftCurrency:
        case TFieldType::ftFloat:
            kind = Kind::Amount;
            anyAmount = true;
            break;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc:
            kind = Kind::Integer;
            break;
        case TFieldType::ftString:
        case TFieldType::ftUnknown:
            kind = Kind::Text;
            break;
        }
        m_columns.push_back({position, kind, def});
    }
    const QString dates = anyDate ? dateAlphabet() : QString();
    const QString decoration = anyAmount ? amountDecoration(regional) : QString();
    // The digits of an amount's text are those of its number alone unless
    // the format's own texts fold to digits too.
    m_amountDigitsTell = anyAmount && !hasDigit(FoldSearchText(regional.currencyString))
        && !hasDigit(FoldSearchText(QString(regional.thousandSeparator)))
        && !hasDigit(FoldSearchText(QString(regional.decimalSeparator))) && !hasDigit(QString(regional.decimalSeparator));
    const QString amounts = Digits + decoration;
    const QString integers = Digits + u'-';
    for (const QString &text : filter.words) {
        Word word{text, QByteArray(), QByteArray(), madeOf(text, integers), anyDate && madeOf(text, dates),
                  anyAmount && madeOf(text, amounts)};
        bool ascii = true;
        for (const QChar c : text) {
            ascii = ascii && c.unicode() < 0x80;
            if (c >= u'0' && c <= u'9')
                word.digits += static_cast<char>(c.unicode());
        }
        if (ascii)
            word.ascii = text.toLatin1();
        m_words.push_back(std::move(word));
    }
    m_texts.resize(m_columns.size());
    m_made.resize(m_columns.size());
    m_recentDays.resize(anyDate ? size_t(1) << RecentDayBits : 0);
}

bool TRowMatcher::mayHold(const Word &word, const Column &column, const TValue &value)
{
    switch (value.index()) {
    case 0: // empty: no text at all
        return false;
    case 1: // an integer: in decimal, or a date
        return column.kind == Kind::Date ? word.inDate : word.inInteger;
    case 2: {
        const double d = std::get<double>(value);
        if (column.kind == Kind::Date)
            return word.inDate;
        if (column.kind != Kind::Amount || !std::isfinite(d))
            return true;
        if (!word.inAmount)
            return false;
        if (!m_amountDigitsTell || word.digits.isEmpty())
            return true;
        const QByteArray &digits = amountDigits(d);
        return occursIn(digits.constData(), static_cast<size_t>(digits.size()), word.digits);
    }
    default: // a text is searched as it stands
        return true;
    }
}

bool TRowMatcher::Matches(const TValue *values)
{
    struct Values : Row {
        const TValue *values;
        const TValue &Value(int position) override { return values[position]; }
    } row;
    row.values = values;
    return Matches(row);
}

bool TRowMatcher::Matches(Row &row)
{
    std::fill(m_made.begin(), m_made.end(), nullptr);
    m_digitsValid = false;
    for (const Word &word : m_words) {
        bool found = false;
        for (size_t slot = 0; slot < m_columns.size() && !found; ++slot) {
            const Column &column = m_columns[slot];
            // A text column's ASCII text is searched without its value.
            if (column.kind == Kind::Text && !m_made[slot]) {
                const char *bytes = nullptr;
                qsizetype length = 0;
                if (row.AsciiText(column.position, bytes, length)) {
                    foldAscii(m_texts[slot], bytes, length);
                    m_made[slot] = &m_texts[slot];
                }
            }
            if (m_made[slot]) {
                found = holds(*m_made[slot], word);
                continue;
            }
            const TValue &value = row.Value(column.position);
            if (mayHold(word, column, value))
                found = holds(textOf(slot, row), word);
        }
        if (!found)
            return false;
    }
    return true;
}

bool TRowMatcher::holds(const Text &text, const Word &word)
{
    if (!text.ascii)
        return QStringView(text.folded).contains(QStringView(word.text));
    // The fold of an ASCII text is ASCII: only an ASCII word can be in it.
    return !word.ascii.isEmpty() && occursIn(text.bytes.constData(), static_cast<size_t>(text.bytes.size()), word.ascii);
}

const TRowMatcher::Text &TRowMatcher::textOf(size_t slot, Row &row)
{
    if (const Text *made = m_made[slot])
        return *made;
    return textOfValue(slot, row.Value(m_columns[slot].position));
}

const TRowMatcher::Text &TRowMatcher::textOfValue(size_t slot, const TValue &value)
{
    const Column &column = m_columns[slot];
    Text &text = m_texts[slot];
    const Text *result = &text;
    if (const auto *s = std::get_if<QString>(&value)) {
        fold(text, *s);
    } else if (const auto *i = std::get_if<qint64>(&value)) {
        if (column.kind == Kind::Date) {
            result = &dateText(static_cast<double>(*i));
        } else {
            text.ascii = true;
            writeDecimal(text.bytes, *i);
        }
    } else {
        const double d = std::get<double>(value);
        if (column.kind == Kind::Date)
            result = &dateText(d);
        else
            fold(text, SearchTextOfValue(value, column.def));
    }
    m_made[slot] = result;
    return *result;
}

// Folding is done one character at a time: the decomposition of a text is
// that of its characters one after another, and the marks that canonical
// ordering might move are all dropped, so the result is FoldSearchText's.
// An ASCII text only has A to Z to fold, and stays ASCII.
void TRowMatcher::fold(Text &out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *chars = text.utf16();
    qsizetype i = 0;
    while (i < n && chars[i] < 0x80)
        ++i;
    if (i == n) {
        out.ascii = true;
        out.bytes.resize(n);
        char *bytes = out.bytes.data();
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = chars[k];
            bytes[k] = static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
        }
        return;
    }
    out.ascii = false;
    QString &folded = out.folded;
    folded.resize(0);
    for (i = 0; i < n; ++i) {
        const char16_t c = chars[i];
        if (c < 0x80) {
            folded.append(QChar(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c));
            continue;
        }
        char32_t codePoint = c;
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(chars[i + 1])) {
            codePoint = QChar::surrogateToUcs4(c, chars[i + 1]);
            units = 2;
        }
        auto found = m_foldedChars.constFind(codePoint);
        if (found == m_foldedChars.cend())
            found = m_foldedChars.insert(codePoint, FoldSearchText(text.mid(i, units).toString()));
        folded.append(*found);
        i += units - 1;
    }
}

void TRowMatcher::foldAscii(Text &out, const char *bytes, qsizetype length)
{
    out.ascii = true;
    out.bytes.resize(length);
    char *folded = out.bytes.data();
    for (qsizetype k = 0; k < length; ++k) {
        const char c = bytes[k];
        folded[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
}

const TRowMatcher::Text &TRowMatcher::dateText(double day)
{
    quint64 bits;
    std::memcpy(&bits, &day, sizeof bits);
    RecentDay &recent = m_recentDays[static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - RecentDayBits))];
    if (recent.text && recent.bits == bits)
        return *recent.text;
    auto found = m_dates.find(bits);
    if (found == m_dates.end()) {
        Text text;
        fold(text, DateToText(day));
        found = m_dates.emplace(bits, std::move(text)).first;
    }
    recent = {bits, &found->second};
    return found->second;
}

// The digits of QString::number(|amount|, 'f', decimals), which are those
// of the amount's text. Where the amount, scaled to whole hundredths (or
// whatever the places are), lies clearly off the middle between two whole
// numbers, the nearer one is the correctly rounded value that the text
// shows, and its digits are written at once; otherwise (a tie, or an amount
// too large for the scaled value to be that close to exact) the text itself
// is made.
const QByteArray &TRowMatcher::amountDigits(double amount)
{
    if (m_digitsValid && m_digitsOf == amount)
        return m_digits;
    m_digitsOf = amount;
    m_digitsValid = true;
    static constexpr double Powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double magnitude = std::fabs(amount);
    const double scaled = m_currencyDecimals >= 0 && m_currencyDecimals <= 9
        ? magnitude * Powers[m_currencyDecimals]
        : -1;
    // Below 2^40 the product is within 2^-13 of exact.
    const double whole = std::nearbyint(scaled);
    if (scaled >= 0 && scaled < 1099511627776.0 && std::fabs(std::fabs(scaled - whole) - 0.5) > 1e-3) {
        // Written from the right; "0.05": the whole part's zero and the
        // places' leading zeros.
        char buffer[24];
        char *end = buffer + sizeof buffer;
        char *at = end;
        auto rest = static_cast<quint64>(whole);
        do {
            *--at = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (end - at < m_currencyDecimals + 1)
            *--at = '0';
        m_digits.resize(0);
        m_digits.append(at, end - at);
        return m_digits;
    }
    const QString number = QString::number(magnitude, 'f', m_currencyDecimals);
    m_digits.resize(0);
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            m_digits += static_cast<char>(c.unicode());
    }
    return m_digits;
}
