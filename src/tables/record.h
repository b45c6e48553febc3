// SPDX-License-Identifier: GPL-3.0-or-later
// One record of a dataset as the engine keeps it in memory: the row key of
// its file and one value per column. Values are held by kind, not by field
// type: integers as qint64, amounts and dates (day numbers) as double, texts
// as QString; an empty value is std::monostate.
#pragma once

#include <QString>
#include <QVarLengthArray>

#include <variant>

using TValue = std::variant<std::monostate, qint64, double, QString>;

inline bool IsNullValue(const TValue &v) { return std::holds_alternative<std::monostate>(v); }

// The values live inside the record for tables of up to ten columns: one
// allocation per record, which counts at 100,000 checks.
struct TRecord {
    qint64 RowId = 0; // SQLite's rowid; 0 for a record not yet written
    QVarLengthArray<TValue, 10> Values;
};
