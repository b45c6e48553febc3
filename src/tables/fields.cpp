// SPDX-License-Identifier: GPL-3.0-or-later
// Field objects: reading and writing one column of the active record, and
// the conversions between stored values and text by the field's type.
#include "tables/fields.h"

#include "tables/dataset.h"
#include "tables/dberrors.h"

#include "dates/datetext.h"
#include "dates/regional.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace {

// Converts between the variant kept in a record's column and the types callers ask for. The
// getters fetch the value through storedValue and branch on what the variant really holds, which
// need not match the field's type; only OldValue looks at the dataset's edit original instead. The
// setters convert first and then pass the value, with its text for messages, to store. That method
// checks it, writes it and announces the change, so a failed conversion or check throws before the
// record is touched.
bool isFloatType(TFieldType t)
{
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
}

// Decimal digits with an optional sign; blanks around are allowed.
bool parseInteger(const QString &text, qint64 &value)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        negative = t.at(i++) == u'-';
    // Nothing but blanks, or a sign alone, is no number.
    if (i == t.size())
        return false;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // Checked after each digit, so v * 10 cannot overflow 64 bits. The limit is wider than any
        // integer field: 4294967296 passes here and is refused by the range checks in AsInteger
        // and store.
        if (v > (qint64(1) << 40))
            return false;
    }
    value = negative ? -v : v;
    return true;
}

bool parseNumber(TFieldType type, const QString &text, double &value)
{
    return type == TFieldType::ftCurrency ? ParseCurrency(text, value) : ParseFloat(text, value);
}

// The general number format: up to 15 significant digits, the regional
// decimal separator.
QString floatToText(double v)
{
    // QString::number writes a point whatever the locale, hence the replacement. With 15 digits
    // 0.1 + 0.2 reads as 0.3; from 1e15 on the text takes the exponent form.
    QString text = QString::number(v, 'g', 15);
    text.replace(u'.', Regional().decimalSeparator);
    return text;
}

} // namespace

int IndexOfFieldDef(const QList<TFieldDef> &defs, const QString &name)
{
    for (int i = 0; i < defs.size(); ++i) {
        if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int NaturalDisplayWidth(TFieldType type, int size)
{
    switch (type) {
    case TFieldType::ftString:
        return size > 0 ? size : 20;
    case TFieldType::ftSmallint:
        return 6;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return 11;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDate:
        return 10;
    case TFieldType::ftUnknown:
        break;
    }
    return 10;
}

TField::TField(TDataSet *dataSet, QString fieldName, TFieldType type, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_fieldName(std::move(fieldName)), m_dataType(type), m_size(size), m_kind(kind)
{
}

int TField::DisplayWidth() const
{
    // A width of zero or less counts as not set.
    return m_displayWidth > 0 ? m_displayWidth : NaturalDisplayWidth(m_dataType, m_size);
}

bool TField::RightAligned() const
{
    return IsIntegerType(m_dataType) || isFloatType(m_dataType);
}

bool TField::IsValidChar(QChar c) const
{
    if (IsIntegerType(m_dataType))
        return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9');
    // The thousands separator is let through too: dropping it would turn a
    // typed 12.50 into 1250 without a word. The conversion accepts it only in
    // groups of three and refuses anything else with the field's message.
    if (isFloatType(m_dataType)) {
        // A null thousandSeparator stands for none; without the isNull test a null character would
        // then be accepted.
        const RegionalSettings &regional = Regional();
        return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c == regional.decimalSeparator
            || (c == regional.thousandSeparator && !c.isNull()) || c == u'e' || c == u'E';
    }
    return true;
}

void TField::SetRange(double minValue, double maxValue)
{
    m_ranged = true;
    m_minValue = minValue;
    m_maxValue = maxValue;
}

const TValue &TField::storedValue() const
{
    // The method returns a reference, so the empty value must outlive the call. It serves fields
    // without a column and datasets without an active record, which therefore read as null.
    static const TValue empty;
    const TRecord *record = m_column >= 0 ? m_dataSet->ActiveRecord() : nullptr;
    return record ? record->Values[static_cast<size_t>(m_column)] : empty;
}

QVariant TField::OldValue() const
{
    const TRecord *original = m_column >= 0 ? m_dataSet->EditOriginal() : nullptr;
    if (!original)
        return QVariant();
    const TValue &v = original->Values[static_cast<size_t>(m_column)];
    if (const auto *i = std::get_if<qint64>(&v))
        return IsIntegerType(m_dataType) ? QVariant(static_cast<qint32>(*i)) : QVariant(*i);
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    return QVariant();
}

bool TField::IsNull() const
{
    return IsNullValue(storedValue());
}

QString TField::AsString() const
{
    const TValue &v = storedValue();
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *i = std::get_if<qint64>(&v)) {
        if (m_dataType == TFieldType::ftDate)
            return DateToText(static_cast<double>(*i));
        return QString::number(*i);
    }
    if (const auto *d = std::get_if<double>(&v)) {
        if (m_dataType == TFieldType::ftDate)
            return DateToText(*d);
        // A number beyond 64 bits in an integer column is shown as it is.
        if (IsIntegerType(m_dataType) && std::fabs(*d) < 9.0e18)
            return QString::number(static_cast<qint64>(std::llround(*d)));
        // Infinity and NaN end here as well, since they fail the comparison with 9.0e18 that keeps
        // llround within 64 bits.
        return floatToText(*d);
    }
    return QString();
}

qint32 TField::AsInteger() const
{
    const TValue &v = storedValue();
    if (const auto *i = std::get_if<qint64>(&v)) {
        if (*i < std::numeric_limits<qint32>::min() || *i > std::numeric_limits<qint32>::max())
            throw EDatabaseError(DbMessages::InvalidIntegerValue().arg(QString::number(*i), m_fieldName));
        return static_cast<qint32>(*i);
    }
    if (const auto *d = std::get_if<double>(&v)) {
        // Rounded half away from zero (a date: its day); what no 32-bit
        // integer holds, NaN included, is refused like such a text.
        const double whole = m_dataType == TFieldType::ftDate ? std::floor(*d) : std::round(*d);
        // Written as a negation because each comparison with NaN is false, so that NaN throws too.
        // 2.5 arrives here as 3, -2.5 as -3, and a date of 45000.75 as 45000.
        if (!(whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max()))
            throw EDatabaseError(DbMessages::InvalidIntegerValue().arg(floatToText(*d), m_fieldName));
        return static_cast<qint32>(whole);
    }
    if (const auto *s = std::get_if<QString>(&v)) {
        qint64 n = 0;
        if (!parseInteger(*s, n) || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw EDatabaseError(DbMessages::InvalidIntegerValue().arg(*s, m_fieldName));
        return static_cast<qint32>(n);
    }
    return 0;
}

double TField::AsFloat() const
{
    const TValue &v = storedValue();
    if (const auto *i = std::get_if<qint64>(&v))
        return static_cast<double>(*i);
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *s = std::get_if<QString>(&v)) {
        double d = 0;
        if (!parseNumber(m_dataType, *s, d))
            throw EDatabaseError(DbMessages::InvalidFloatValue().arg(*s, m_fieldName));
        return d;
    }
    return 0.0;
}

TDateTime TField::AsDateTime() const
{
    const TValue &v = storedValue();
    // Only text needs parsing as a date; a number already is the day count, and an empty field
    // gives 0.0 through AsFloat.
    if (const auto *s = std::get_if<QString>(&v))
        return ParseDate(*s);
    return AsFloat();
}

QVariant TField::Value() const
{
    const TValue &v = storedValue();
    if (const auto *i = std::get_if<qint64>(&v)) {
        if (m_dataType == TFieldType::ftDate)
            return ValueToDate(static_cast<double>(*i));
        return IsIntegerType(m_dataType) ? QVariant(static_cast<qint32>(*i)) : QVariant(*i);
    }
    if (const auto *d = std::get_if<double>(&v)) {
        if (m_dataType == TFieldType::ftDate)
            return ValueToDate(*d);
        return *d;
    }
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    return QVariant();
}


void TField::Clear()
{
    store(std::monostate(), QString());
}

void TField::SetAsString(const QString &text)
{
    // Only the truly empty text clears. Blanks go on to the conversion: an integer field refuses
    // them, a string field stores them.
    if (text.isEmpty()) {
        store(std::monostate(), text);
    } else if (IsIntegerType(m_dataType)) {
        qint64 n = 0;
        if (!parseInteger(text, n))
            throw EDatabaseError(DbMessages::InvalidIntegerValue().arg(text, m_fieldName));
        // The text is a number but may still be too large for the type: 40000 for an ftSmallint
        // field gets this far and is refused in store.
        store(n, text);
    } else if (isFloatType(m_dataType)) {
        double d = 0;
        if (!parseNumber(m_dataType, text, d))
            throw EDatabaseError(DbMessages::InvalidFloatValue().arg(text, m_fieldName));
        store(d, text);
    } else if (m_dataType == TFieldType::ftDate) {
        // Dates are kept as whole days, so any time of day is cut off.
        store(std::floor(ParseDate(text)), text);
    } else {
        // Longer text is cut without an error: ABCDE in a field of size 3 is stored as ABC. A size
        // of 0 sets no limit.
        store(m_size > 0 && text.size() > m_size ? text.left(m_size) : text, text);
    }
}

void TField::SetAsInteger(qint32 value)
{
    // Goes through SetAsString so that the digits are cut to the field's size like other text. The
    // last branch stores a double because the SetRange check in store looks only at doubles; a
    // qint64 would slip past it.
    if (m_dataType == TFieldType::ftString)
        SetAsString(QString::number(value));
    else if (IsIntegerType(m_dataType))
        store(static_cast<qint64>(value), QString::number(value));
    else
        store(static_cast<double>(value), QString::number(value));
}

void TField::SetAsFloat(double value)
{
    if (m_dataType == TFieldType::ftString) {
        SetAsString(floatToText(value));
    } else if (IsIntegerType(m_dataType)) {
        // Rounded to the nearest integer; what lies beyond 64 bits (or is no
        // number) is beyond every integer type and fails in store as well.
        const bool representable = std::isfinite(value) && std::fabs(value) < 9.0e18;
        // A value that llround cannot represent stays a double, which store refuses for an integer
        // field. The text is that of the unrounded number, so the message shows what the caller
        // passed.
        store(representable ? TValue(static_cast<qint64>(std::llround(value))) : TValue(value), floatToText(value));
    } else {
        store(m_dataType == TFieldType::ftDate ? std::floor(value) : value, floatToText(value));
    }
}

void TField::SetAsDateTime(TDateTime value)
{
    if (m_dataType == TFieldType::ftString) {
        SetAsString(DateToText(value));
        return;
    }
    // A date field loses its time of day in SetAsFloat.
    SetAsFloat(value);
}

void TField::store(TValue value, const QString &text)
{
    // Must precede the write: a calculated field has column -1, which as an index would lie far
    // outside Values.
    if (m_kind == TFieldKind::fkCalculated)
        throw EDatabaseError(DbMessages::ReadOnlyField().arg(m_fieldName));
    // Null passes this check and the next one, so clearing works for every type of data field;
    // Required is not looked at here. A small integer takes -32768 to 32767.
    if (IsIntegerType(m_dataType) && !IsNullValue(value)) {
        const bool small = m_dataType == TFieldType::ftSmallint;
        const qint64 lo = small ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
        const qint64 hi = small ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
        const auto *n = std::get_if<qint64>(&value);
        if (!n || *n < lo || *n > hi)
            throw EDatabaseError(DbMessages::InvalidIntegerValue().arg(text, m_fieldName));
    }
    if (m_ranged && isFloatType(m_dataType)) {
        const auto *d = std::get_if<double>(&value);
        // Negated so that NaN is refused too; both bounds themselves are allowed.
        if (d && !(*d >= m_minValue && *d <= m_maxValue)) {
            const auto bound = [this](double b) {
                return m_dataType == TFieldType::ftCurrency ? FormatCurrency(b) : floatToText(b);
            };
            throw EDatabaseError(
                DbMessages::ValueOutOfRange().arg(text, m_fieldName, bound(m_minValue), bound(m_maxValue)));
        }
    }
    // The record is requested only after all checks, so a refused value leaves it as it was.
    // FieldChanged comes last because listeners that read the field must find the new value.
    TRecord *record = m_dataSet->WritableRecord();
    record->Values[static_cast<size_t>(m_column)] = std::move(value);
    m_dataSet->FieldChanged(this);
}

QString TField::formattedText(bool displayText) const
{
    // Without this an empty number would show as 0, since AsFloat returns 0.0 for null.
    if (IsNull())
        return QString();
    if (isFloatType(m_dataType)) {
        // Text found in a number column is shown unchanged; AsFloat would throw if it did not
        // convert.
        if (const auto *s = std::get_if<QString>(&storedValue()))
            return *s;
        const double d = AsFloat();
        if (m_dataType == TFieldType::ftCurrency) {
            if (displayText)
                return FormatCurrency(d);
            // The text for editing has fixed decimals and no grouping: with two decimals and a
            // comma, 1234.5 becomes 1234,50.
            QString text = QString::number(d, 'f', Regional().currencyDecimals);
            text.replace(u'.', Regional().decimalSeparator);
            return text;
        }
        return floatToText(d);
    }
    return AsString();
}

QString TField::DisplayText() const
{
    // The handler replaces the standard text completely: if it leaves text alone, the result is
    // empty. It must not call DisplayText or Text of the same field, which would call it again
    // without end; AsString and the other getters do not.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField &>(*this), text, true);
        return text;
    }
    return formattedText(true);
}

QString TField::Text() const
{
    // Passing false lets the handler return a plainer text for editing than for showing.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField &>(*this), text, false);
        return text;
    }
    return formattedText(false);
}
