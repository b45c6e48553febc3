// One record of a dataset as the engine keeps it in memory: the row key of
// its file and one value per column. Values are held by kind, not by field
// type: integers as qint64, amounts and dates (day numbers) as double, texts
// as QString; an empty value is std::monostate.
#pragma once

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

using TValue = std::variant<std::monostate, qint64, double, QString>;

inline bool IsNullValue(const TValue &v) { return std::holds_alternative<std::monostate>(v); }

struct TRecord {
    qint64 RowId = 0; // SQLite's rowid; 0 for a record not yet written
    std::vector<TValue> Values;
};
