// SPDX-License-Identifier: GPL-3.0-or-later
// Field objects and the definitions of a table's fields and indexes. A field
// reads and writes one column of its dataset's active record, converting
// between the stored value and text by the field's type and the regional
// settings (dates as short-date text, amounts in the currency format).
#pragma once

#include "dates/datetime.h"
#include "tables/record.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class TDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,   // text of at most Size characters; SQL VARCHAR(Size)
    ftSmallint, // 16-bit signed integer; SQL SMALLINT
    ftInteger,  // 32-bit signed integer; SQL INTEGER
    ftAutoInc,  // 32-bit key numbered by the store; SQL INTEGER PRIMARY KEY AUTOINCREMENT
    ftFloat,    // 64-bit floating point; SQL FLOAT
    ftCurrency, // amount, 64-bit floating point; SQL CURRENCY
    ftDate,     // a date; SQL DATE, stored as 'YYYY-MM-DD'
};

enum class TFieldKind { fkData, fkCalculated };

// A column as the table declares it. Required is the table's NOT NULL mark.
struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;

    bool operator==(const TFieldDef &) const = default;
};

enum class TIndexOption {
    ixPrimary = 0x1,
    ixUnique = 0x2,
    ixDescending = 0x4,
    ixCaseInsensitive = 0x8,
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

// An ordering of a table. Fields names the columns, separated by ';'. The
// primary key of a table is the index with ixPrimary; its Name is empty
// when SQLite keeps it as the row key itself.
struct TIndexDef {
    QString Name;
    QString Fields;
    TIndexOptions Options;

    bool operator==(const TIndexDef &) const = default;
};

// Whether values of this type are integers: small, 32-bit or autoincrement.
inline bool IsIntegerType(TFieldType t)
{
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftAutoInc;
}

// The position of the definition named name (matched without regard to
// case) among defs; -1 when there is none.
int IndexOfFieldDef(const QList<TFieldDef> &defs, const QString &name);

// The default display width of a field of this type and size, in characters.
int NaturalDisplayWidth(TFieldType type, int size);

class TField {
public:
    // Created by TDataSet::AddField / AddCalculatedField or, for a dataset
    // without declared fields, when it opens; owned by the dataset.
    TField(TDataSet *dataSet, QString fieldName, TFieldType type, int size, TFieldKind kind);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    int Size() const { return m_size; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == TFieldKind::fkCalculated; }
    // The table's NOT NULL mark, known once the dataset is open.
    bool Required() const { return m_required; }

    int DisplayWidth() const;
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    // Whether grids show the field as a column.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Numbers to the right, everything else to the left.
    bool RightAligned() const;
    // Whether a bound edit accepts this character for the field's type.
    bool IsValidChar(QChar c) const;
    // The values a float or currency field takes, bounds included; a value
    // beyond them is refused when written, with the field's message. No
    // bounds unless set.
    void SetRange(double minValue, double maxValue);

    // Reading: an empty field reads as 0, 0.0, the empty text.
    bool IsNull() const;
    QString AsString() const;
    qint32 AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    QVariant Value() const; // invalid QVariant for an empty field
    // The value the stored record had when editing began; invalid when the
    // dataset is not editing a stored record, or the value was empty.
    QVariant OldValue() const;

    // Writing: allowed while the dataset is editing or inserting; marks the
    // record as changed and tells the data sources (a field change). Text is
    // converted by the field's type; a text that does not convert, or an
    // integer beyond the range of the field's type (16 bits for a small
    // integer, 32 for the others), or a number beyond the field's range
    // (SetRange), raises the field's message and leaves the value as it was.
    // A currency field takes whole units written with dashes ("30,-"). The empty text clears; a number for an integer field
    // is rounded.
    void Clear();
    void SetAsString(const QString &text);
    void SetAsInteger(qint32 value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);

    // The text for showing (DisplayText) and for editing (Text). OnGetText,
    // when set, produces both; it runs synchronously and may read the other
    // fields of the record being shown.
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString &text) { SetAsString(text); }

    std::function<void(TField &sender, QString &text, bool displayText)> OnGetText;

private:
    friend class TDataSet;
    QString formattedText(bool displayText) const;
    const TValue &storedValue() const;
    // The one path by which every setter writes the record; text names the
    // value in the message of a failed range check.
    void store(TValue value, const QString &text);

    TDataSet *m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    TFieldKind m_kind;
    bool m_required = false;
    int m_displayWidth = 0;
    bool m_ranged = false;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_visible = true;
    int m_column = -1; // column of the record, -1 for a calculated field
};
